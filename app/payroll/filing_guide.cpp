/*
 * Turns a month's filing summary into a page that leads through the payroll return. The
 * constructor keeps the summary and has build run again when the language changes; build takes its
 * data from summary_ alone, so it can be repeated freely. On screen come the amount due, the
 * steps, one card per employee and the totals. Money to be copied goes through payroll::whole,
 * which turns cents into whole euros.
 */
#include "payroll/filing_guide.h"

#include "bank_vat/vat_widgets.h"
#include "core/flow_layout.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kwantel {

QString payroll::whole(const Json& cents) {
    // is_number_integer holds for signed and unsigned values alike. Unsigned ones are taken first,
    // as a value above the signed 64-bit maximum wouldn't survive the signed read; for them plain
    // division already rounds down.
    if (cents.is_number_integer()) {
        if (cents.is_number_unsigned())
            return QString::number(cents.get<std::uint64_t>() / 100);
        // Integer division cuts towards zero, so a negative amount with a remainder needs one
        // less: -1 gives 0 - 1 = -1, while -200 has no remainder and stays -2.
        const std::int64_t v = cents.get<std::int64_t>();
        // Rounded down, also below zero.
        const std::int64_t q = v / 100 - ((v % 100 != 0 && v < 0) ? 1 : 0);
        return QString::number(q);
    }
    if (cents.is_number_float()) {
        // 1999.0 cents gives 19. NaN, infinity and sizes from 9e15 up fall through to "0": the
        // first two can't be cast to an integer, and the limit lies just under 2^53, up to which a
        // double holds whole numbers exactly.
        const double v = std::floor(cents.get<double>() / 100.0);
        if (std::isfinite(v) && std::abs(v) < 9e15)
            return QString::number(static_cast<std::int64_t>(v));
    }
    return QStringLiteral("0");
}

namespace {

// A wrapping row of chips.
FlowLayout* chipRow(QWidget* parent, QVBoxLayout* into, const QString& name) {
    // The holder is a widget of its own, so the row can be found by name. The caller fills the
    // returned layout, which belongs to the holder.
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* flow = new FlowLayout(holder, 8);
    into->addWidget(holder);
    return flow;
}
} // namespace

// A summary that is not an object is replaced with an empty one, so build can look up its keys
// without checking; the page then has no employee cards.
PayrollFilingGuide::PayrollFilingGuide(Json summary, QWidget* parent)
    : Page(Bar::titled, parent), summary_(summary.is_object() ? std::move(summary) : Json::object()) {
    setObjectName(QStringLiteral("payrollFilingGuide"));
    // Stateless: a language change builds the guide again from its input.
    l10n::live(this, [this] {
        setTitle(l10n::tr("Loonaangifte doen", "File the payroll return", "تقديم إقرار الرواتب"));
        build();
    });
}

void PayrollFilingGuide::build() {
    QVBoxLayout* layout = freshContent();
    QWidget* area = content();
    const Json& totals = json::object(summary_, "totals");
    // Month, deadline and tax number are isolated left to right because they are also set into
    // Arabic sentences.
    const QString month = main::isolateLtr(json::display(json::member(summary_, "month")));
    const QString deadline = main::isolateLtr(json::display(json::member(summary_, "deadline")));
    const Json& number = json::member(summary_, "wageTaxNumber");
    const QString taxNumber =
        main::isolateLtr(number.is_null() ? QStringLiteral("-") : json::display(number));

    auto* pay = new QFrame(area);
    pay->setObjectName(QStringLiteral("toPay"));
    pay->setProperty("role", "notice");
    pay->setProperty("tone", "green");
    auto* payLayout = new QVBoxLayout(pay);
    payLayout->setContentsMargins(16, 14, 16, 14);
    payLayout->addWidget(plainLabel(pay, l10n::tr("Te betalen", "To pay", "المبلغ المستحق")));
    payLayout->addWidget(plainLabel(pay, main::isolateLtr(payroll::euroCents(json::member(totals, "toPay"))),
                                    QStringLiteral("sheetResult"), QStringLiteral("toPayAmount")));
    payLayout->addWidget(plainLabel(pay, l10n::tr("Uiterlijk ", "Due by ", "موعد أقصاه ") + deadline, {},
                                    QStringLiteral("deadline")));
    layout->addWidget(pay);

    const QString steps[] = {
        l10n::tr("Open Mijn Belastingdienst Zakelijk en log in met eHerkenning of DigiD.",
                 "Open Mijn Belastingdienst Zakelijk and sign in with eHerkenning or DigiD.",
                 "افتح Mijn Belastingdienst Zakelijk وسجّل الدخول باستخدام eHerkenning أو DigiD."),
        l10n::tr("Kies \"Loonaangifte\" voor ", "Choose \"Loonaangifte\" for ",
                 "اختر \"Loonaangifte\" لشهر ") +
            month + l10n::tr(" (loonheffingennummer ", " (payroll tax number ", " (رقم ضريبة الرواتب ") +
            taxNumber + QStringLiteral(")."),
        l10n::tr("Vul per medewerker de gegevens hieronder in (hele euro's).",
                 "Enter the details below for each employee (whole euros).",
                 "أدخل البيانات أدناه لكل موظف (يورو كامل)."),
        l10n::tr("Controleer het totaal en verstuur. Betaal voor ", "Check the total and submit. Pay before ",
                 "تحقق من المجموع ثم أرسل. ادفع قبل ") +
            deadline + QLatin1Char('.'),
    };
    // The 4 is the number of entries in steps and has to change with it. The labels are named from
    // 1, step1 to step4, to match their badges.
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        QLabel* badge = plainLabel(area, QString::number(i + 1), QStringLiteral("chip"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(26, 26);
        row->addWidget(badge, 0, Qt::AlignTop);
        QLabel* text = plainLabel(area, steps[i], {}, QStringLiteral("step%1").arg(i + 1));
        alignLeading(text);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    layout->addWidget(vat::portalButton(area, QStringLiteral("outlined")), 0, Qt::AlignLeading);

    auto* divider = new QFrame(area);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    int index = 0;
    for (const Json& employee : json::list(summary_, "employees")) {
        if (!employee.is_object())
            continue;
        auto* card = new Card(area);
        // index counts cards and not entries: an object, a null and an object give filingEmployee0
        // and filingEmployee1.
        card->setObjectName(QStringLiteral("filingEmployee%1").arg(index++));
        QLabel* name =
            plainLabel(card, json::display(json::member(employee, "name")), QStringLiteral("rowTitle"));
        alignLeading(name);
        card->layout()->addWidget(name);
        FlowLayout* chips = chipRow(card, card->layout(), QStringLiteral("chips"));
        const Json& bsn = json::member(employee, "bsn");
        // A null BSN drops its chip and adds the warning at the foot of the card. The other chips
        // are still made, so the rest of the figures can be copied.
        const bool hasBsn = !bsn.is_null();
        const auto chip = [&](const QString& caption, const QString& value) {
            chips->addWidget(new vat::CopyChip(caption, value, QStringLiteral(" "), card));
        };
        if (hasBsn)
            chip(QStringLiteral("BSN"), json::display(bsn));
        chip(QStringLiteral("Loon LB/PH"), payroll::whole(json::member(employee, "loonLbPh")));
        chip(l10n::tr("Ingehouden LB/PH", "Withheld LB/PH", "المقتطع LB/PH"),
             payroll::whole(json::member(employee, "wageTaxWithheld")));
        chip(QStringLiteral("Loon SV"), payroll::whole(json::member(employee, "loonSv")));
        chip(QStringLiteral("Loon Zvw"), payroll::whole(json::member(employee, "loonZvw")));
        chip(l10n::tr("Verrekende arbeidskorting", "Labour credit applied", "خصم العمل المطبّق"),
             payroll::whole(json::member(employee, "labourCredit")));
        if (!hasBsn)
            card->layout()->addWidget(plainLabel(card,
                                                 l10n::tr("BSN ontbreekt: vul het aan bij de medewerker.",
                                                          "BSN missing: add it to the employee.",
                                                          "رقم BSN مفقود: أضفه إلى بيانات الموظف."),
                                                 QStringLiteral("warning"), QStringLiteral("bsnMissing")));
        layout->addWidget(card);
    }

    layout->addWidget(plainLabel(area, l10n::tr("Totalen", "Totals", "المجاميع"), QStringLiteral("heading")));
    FlowLayout* totalChips = chipRow(area, layout, QStringLiteral("totalChips"));
    // Totals are read from the summary and not added up from figures already rounded down: 150 and
    // 150 cents show as 1 and 1, a total of 300 as 3.
    const auto total = [&](const QString& caption, const char* key) {
        totalChips->addWidget(
            new vat::CopyChip(caption, payroll::whole(json::member(totals, key)), QStringLiteral(" "), area));
    };
    total(l10n::tr("Loonheffing", "Payroll tax", "ضريبة الرواتب"), "wageTax");
    total(QStringLiteral("WW (Awf)"), "awf");
    total(QStringLiteral("WAO/WIA (Aof+Wko)"), "aof");
    total(QStringLiteral("Whk"), "whk");
    total(QStringLiteral("Zvw"), "zvw");
    // Takes up the spare height, so the content stays at the top.
    layout->addStretch(1);
}

} // namespace kwantel
