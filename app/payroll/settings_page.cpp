/*
 * Shows one organization's payroll settings as an editable form and sends them to the service as
 * one PUT. The constructor fills the fields from the settings it is given, while load() separately
 * fetches the extra allowances and the labour agreement, whose card appears only if that answer
 * arrives. The Ui struct is the shared state: the signal handlers write the payout choice into it,
 * render() and showAllowances() draw from it, and save() reads it along with the fields.
 * Allowances take their own route: a dialog, a POST and then a fresh fetch of the list,
 * independent of the save button.
 */
#include "payroll/settings_page.h"

#include "bank_vat/official_sources.h"
#include "core/api.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/numbers.h"
#include "core/widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kwantel {

// --- rules ---------------------------------------------------------------------------------

numbers::Rules payroll::premiumRules() {
    // The step of 0.01 matches the two decimals that save() keeps when it turns the percentage
    // into basis points: 7.64 percent becomes 764. A finer step would let through input that has
    // no whole number of basis points.
    numbers::Rules r;
    r.step = 0.01;
    r.most = 100;
    return r;
}

// The rate is kept in whole cents, so 23 reads and 23,5 is refused. save() relies on this when it
// scales the number by zero decimals.
numbers::Rules payroll::travelRateRules() {
    numbers::Rules r;
    r.whole = true;
    return r;
}

// Returns the handler for a dialog's save button instead of connecting it, so the caller decides
// which signal runs it. The handler holds plain pointers, so it must not run after the dialog, the
// field or the message line is gone; connecting it with the dialog as context ensures that for the
// dialog and its children. With emptyAccepted a blank field passes as well; without it, blank text
// has to pass the same reading test as the rest.
std::function<void()> payroll::acceptReadable(QDialog* dialog, QLineEdit* field, MessageLine* refusal,
                                              std::function<QString()> wording, bool emptyAccepted) {
    // textEdited fires for the user's typing and not for setText(), so the refusal disappears as
    // soon as the user starts correcting the value.
    QObject::connect(field, &QLineEdit::textEdited, refusal, &MessageLine::clear);
    return [dialog, field, refusal, wording = std::move(wording), emptyAccepted] {
        const QString typed = field->text().trimmed();
        if (!(emptyAccepted && typed.isEmpty()) && !numbers::readable(typed)) {
            // The wording is copied and not moved, because the same handler runs again at the next
            // press, possibly with another unreadable value.
            refusal->setMessage(wording);
            field->setFocus();
            return;
        }
        dialog->accept();
    };
}

// Two decimals show each basis point, so a stored rate put in the field comes back as the same
// number when it is saved: 764 is shown as 7 and 64 hundredths, and reads back as 764.
QString payroll::premiumText(std::int64_t basisPoints) {
    return amounts::percentNumber(basisPoints, 2);
}

// The unit of the value depends on the kind: basis points for a percentage, euro cents for the
// amounts. The number is isolated as left-to-right text so that its sign and digits keep their
// order inside an Arabic sentence.
QString payroll::allowanceText(const Json& allowance) {
    const QString kind = json::text(allowance, "kind");
    const Json& value = json::member(allowance, "value");
    const QString perHour = l10n::tr("per uur", "per hour", "لكل ساعة");
    if (kind == QLatin1String("PER_HOUR_PERCENT")) {
        // The shortest form that always has a decimal: 2500 gives 25,0%.
        const std::int64_t bp = json::wholeNumber(value).value_or(0);
        return main::isolateLtr(amounts::percent(bp, 1)) + QLatin1Char(' ') + perHour;
    }
    if (kind == QLatin1String("PER_HOUR_AMOUNT"))
        return main::isolateLtr(payroll::euroCents(value)) + QLatin1Char(' ') + perHour;
    // The last case has no test of its own, so a missing or unfamiliar kind is also worded as an
    // amount per month.
    return main::isolateLtr(payroll::euroCents(value)) + QLatin1Char(' ') +
           l10n::tr("per maand", "per month", "شهرياً");
}

// The pointer form of dynamic_cast gives null for another kind of exception instead of throwing,
// so failures that are not an ApiError simply answer false.
bool payroll::refusesTaxNumber(const std::exception& error) {
    const auto* api = dynamic_cast<const ApiError*>(&error);
    return api && api->refused();
}

// --- the agreement's rules -------------------------------------------------------------------

CaoSummaryCard::CaoSummaryCard(QString caoId, QWidget* parent) : QFrame(parent), caoId_(std::move(caoId)) {
    setObjectName(QStringLiteral("caoSummary"));
    setProperty("role", "notice");
    setProperty("tone", "green");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    // The layout has to be set before this point, because build() uses layout() without a check.
    // build() is reached only through this registration and has to cope with being run again over
    // its own earlier labels.
    l10n::live(this, [this] { build(); });
}

// Only the Horeca id has its own wording. Another id, an empty one included, gets the title of the
// statutory rules, and lines() makes the same split, so a new agreement needs a branch in both.
QString CaoSummaryCard::title(const QString& caoId) {
    if (caoId == QLatin1String("HORECA_2025_2026"))
        return l10n::tr("De Horeca-cao wordt automatisch toegepast",
                        "The Horeca agreement is applied automatically", "تُطبَّق اتفاقية Horeca تلقائياً");
    return l10n::tr("De wettelijke regels worden automatisch toegepast",
                    "The legal rules are applied automatically", "تُطبَّق القواعد القانونية تلقائياً");
}

// These sentences are fixed text and are not derived from the service's answer, so a changed
// percentage or term has to be edited here in the three languages. Horeca gives five lines and the
// statutory case three. Their order also fixes the object names caoRule1, caoRule2 and so on, so a
// line inserted in the middle renames those after it.
QStringList CaoSummaryCard::lines(const QString& caoId) {
    const QString holiday = l10n::tr("Vakantiegeld 8%, uitbetaald in mei.",
                                     "Holiday allowance 8%, paid in May.", "بدل العطلة 8%، يُدفع في أيار.");
    if (caoId == QLatin1String("HORECA_2025_2026"))
        return {
            l10n::tr("Minimumloon per functie en leeftijd volgens de cao.",
                     "Minimum wage per job and age under the agreement.",
                     "الحد الأدنى للأجر حسب الوظيفة والعمر وفق الاتفاقية."),
            l10n::tr(
                "Ziekte: eerste dag onbetaald, daarna 95% (tweede jaar 75%), nooit onder het minimumloon.",
                "Sickness: first day unpaid, then 95% (second year 75%), never below the minimum wage.",
                "المرض: اليوم الأول بلا أجر، ثم 95% (السنة الثانية 75%)، وليس أقل من الحد الأدنى للأجر "
                "أبداً."),
            l10n::tr("Pensioen bij Pensioenfonds Horeca & Catering vanaf 18 jaar.",
                     "Pension with Pensioenfonds Horeca & Catering from age 18.",
                     "التقاعد لدى Pensioenfonds Horeca & Catering من سن 18."),
            l10n::tr("Gewerkt op een feestdag zonder vrije dag binnen 3 maanden: 50% extra.",
                     "Worked on a public holiday without a day off within 3 months: 50% extra.",
                     "العمل في عطلة رسمية دون يوم راحة خلال 3 أشهر: 50% إضافية."),
            holiday};
    return {l10n::tr("Wettelijk minimumloon.", "Statutory minimum wage.", "الحد الأدنى القانوني للأجر."),
            l10n::tr("Ziekte: 70% van het loon, het eerste jaar niet onder het minimumloon.",
                     "Sickness: 70% of the wage, in the first year not below the minimum wage.",
                     "المرض: 70% من الأجر، وفي السنة الأولى ليس أقل من الحد الأدنى للأجر."),
            holiday};
}

void CaoSummaryCard::build() {
    // takeAt() hands over the layout item but leaves its widget a child of the card, so both have
    // to be disposed of. The widget goes through deleteLater(), which waits for the event loop and
    // so does not destroy a label that is still handling an event.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto* heading = textLabel(this, QStringLiteral("noticeTitle"), QStringLiteral("caoSummaryTitle"));
    heading->setText(title(caoId_));
    layout()->addWidget(heading);
    int i = 0;
    for (const QString& line : lines(caoId_)) {
        auto* label = textLabel(this, {}, QStringLiteral("caoRule%1").arg(++i));
        label->setText(QStringLiteral("• ") + line);
        alignLeading(label);
        layout()->addWidget(label);
    }
}

// --- the page -----------------------------------------------------------------------------------

struct PayrollSettingsPage::Ui {
    // Kept after the rows are drawn, so that retext() can word them again in another language
    // without a new request.
    Json allowances = Json::array();
    // Holds the service's word for the choice, not the radio button's state; save() sends this
    // text and render() compares it.
    QString payout = QStringLiteral("YEARLY");
    int payoutMonth = payroll::kDefaultPayoutMonth;

    // An empty place at the top of the column. The agreement arrives after the form has been laid
    // out, and this keeps its card above the fields.
    QVBoxLayout* summarySlot = nullptr;
    // Stays null until load() receives an agreement, and is then the sign that the card already
    // exists.
    CaoSummaryCard* summary = nullptr;
    QLabel* numberLabel = nullptr;
    QLineEdit* number = nullptr;
    QLabel* whkLabel = nullptr;
    QLineEdit* whk = nullptr;
    MessageLine* whkError = nullptr;
    QCheckBox* large = nullptr;
    QLabel* holidayHeading = nullptr;
    QRadioButton* yearly = nullptr;
    QRadioButton* monthly = nullptr;
    QLabel* monthLabel = nullptr;
    QComboBox* month = nullptr;
    QLabel* travelLabel = nullptr;
    QLineEdit* travel = nullptr;
    MessageLine* travelError = nullptr;
    QLabel* allowancesHeading = nullptr;
    QPushButton* addAllowance = nullptr;
    QWidget* allowanceList = nullptr;
    QPushButton* save = nullptr;
};

namespace {
// Text that comes through unconverted still has to pass the reading in save(). If it is refused
// there, saving stops at that field until the owner changes it, so a stored value is not silently
// exchanged for the default.
QString rateText(const Json& value, std::int64_t fallback, bool premium) {
    // The default only for a field the service did not send; a stored value
    // that does not read is shown as it came, so that it is never replaced.
    if (value.is_null())
        return premium ? payroll::premiumText(fallback) : QString::number(fallback);
    const auto whole = json::wholeNumber(value);
    if (!whole)
        return json::display(value);
    return premium ? payroll::premiumText(*whole) : QString::number(*whole);
}
} // namespace

PayrollSettingsPage::PayrollSettingsPage(Api& api, QString organizationId, Json settings, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("payrollSettingsPage"));
    Ui& ui = *ui_;
    // With an empty object in place of anything else, the lookups below find no fields and the
    // form opens with its defaults.
    if (!settings.is_object())
        settings = Json::object();
    auto* col = column(640);
    col->addWidget(loadingBar());
    ui.summarySlot = new QVBoxLayout;
    col->addLayout(ui.summarySlot);

    // The label and field pointers are taken by reference because the lambda creates the widgets
    // and stores them in Ui. It adds them to the column at once, so the order of the calls is the
    // order on the page.
    const auto field = [&](QLabel*& label, QLineEdit*& edit, const char* name) {
        label = new QLabel(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        label->setBuddy(edit);
        col->addWidget(label);
        col->addWidget(edit);
    };
    field(ui.numberLabel, ui.number, "taxNumber");
    ui.number->setText(json::text(settings, "wage_tax_number"));
    ui.number->setPlaceholderText(QStringLiteral("123456789L01"));
    ui.number->setInputMethodHints(Qt::ImhUppercaseOnly);
    // setText() moves the cursor to the end, so its position is saved first; otherwise a letter
    // typed in the middle would send the next one to the end. setText() does not emit textEdited,
    // so the handler does not call itself.
    connect(ui.number, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = ui_->number->cursorPosition();
        ui_->number->setText(text.toUpper());
        ui_->number->setCursorPosition(at);
    });
    col->addWidget(official_sources::whereToFindButton(this, QStringLiteral("EMPLOYER_REGISTRATION")), 0,
                   Qt::AlignLeading);
    field(ui.whkLabel, ui.whk, "whkRate");
    ui.whk->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui.whk->setText(rateText(json::member(settings, "whk_bp"), payroll::kDefaultWhkBp, true));
    ui.whkError = new MessageLine(MessageLine::Kind::error, this);
    ui.whkError->setObjectName(QStringLiteral("whkError"));
    col->addWidget(ui.whkError);
    ui.large = new QCheckBox(this);
    ui.large->setObjectName(QStringLiteral("largeEmployer"));
    ui.large->setChecked(json::text(settings, "employer_size") == QLatin1String("LARGE"));
    col->addWidget(ui.large);

    ui.holidayHeading = textLabel(this, QStringLiteral("heading"));
    col->addWidget(ui.holidayHeading);
    const QString payout = json::text(settings, "holiday_payout");
    if (!payout.isEmpty())
        ui.payout = payout;
    ui.payoutMonth = int(json::integer(settings, "holiday_payout_month", payroll::kDefaultPayoutMonth));
    // The month is used as a list index below, so it has to lie between 1 and 12. A stored 0 or 13
    // is replaced by the default month.
    if (ui.payoutMonth < 1 || ui.payoutMonth > 12)
        ui.payoutMonth = payroll::kDefaultPayoutMonth;
    ui.yearly = new QRadioButton(this);
    ui.yearly->setObjectName(QStringLiteral("payoutYearly"));
    ui.monthly = new QRadioButton(this);
    ui.monthly->setObjectName(QStringLiteral("payoutMonthly"));
    auto* group = new QButtonGroup(this);
    group->addButton(ui.yearly);
    group->addButton(ui.monthly);
    (ui.payout == QLatin1String("MONTHLY") ? ui.monthly : ui.yearly)->setChecked(true);
    // One connection serves both buttons: the group is exclusive, so choosing monthly switches
    // yearly off and arrives here with false. It is made after the initial setChecked(), so
    // filling in the form neither overwrites the stored payout nor calls render() while later
    // widgets are still null.
    connect(ui.yearly, &QRadioButton::toggled, this, [this](bool on) {
        ui_->payout = on ? QStringLiteral("YEARLY") : QStringLiteral("MONTHLY");
        render();
    });
    col->addWidget(ui.yearly);
    col->addWidget(ui.monthly);
    ui.monthLabel = new QLabel(this);
    ui.month = new QComboBox(this);
    ui.month->setObjectName(QStringLiteral("payoutMonth"));
    for (int m = 1; m <= 12; ++m)
        ui.month->addItem(QString::number(m), m);
    // The items run from 1 to 12, so month 5 is at index 4; the handler below adds the one back.
    // The list is not changed afterwards, which keeps that sum valid.
    ui.month->setCurrentIndex(ui.payoutMonth - 1);
    ui.monthLabel->setBuddy(ui.month);
    connect(ui.month, &QComboBox::currentIndexChanged, this,
            [this](int index) { ui_->payoutMonth = index + 1; });
    col->addWidget(ui.monthLabel);
    col->addWidget(ui.month, 0, Qt::AlignLeading);

    field(ui.travelLabel, ui.travel, "travelRate");
    ui.travel->setInputMethodHints(Qt::ImhDigitsOnly);
    ui.travel->setText(
        rateText(json::member(settings, "travel_rate_cents"), payroll::kDefaultTravelCents, false));
    ui.travelError = new MessageLine(MessageLine::Kind::error, this);
    ui.travelError->setObjectName(QStringLiteral("travelError"));
    col->addWidget(ui.travelError);
    connect(ui.whk, &QLineEdit::textEdited, ui.whkError, &MessageLine::clear);
    connect(ui.travel, &QLineEdit::textEdited, ui.travelError, &MessageLine::clear);

    auto* allowanceRow = new QHBoxLayout;
    ui.allowancesHeading = textLabel(this, QStringLiteral("heading"));
    ui.addAllowance = new QPushButton(this);
    ui.addAllowance->setObjectName(QStringLiteral("addAllowance"));
    ui.addAllowance->setProperty("role", "text");
    ui.addAllowance->setFlat(true);
    ui.addAllowance->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    connect(ui.addAllowance, &QPushButton::clicked, this, [this] { addAllowance(); });
    allowanceRow->addWidget(ui.allowancesHeading, 1);
    allowanceRow->addWidget(ui.addAllowance);
    col->addLayout(allowanceRow);
    ui.allowanceList = new QWidget(this);
    ui.allowanceList->setObjectName(QStringLiteral("allowanceList"));
    auto* list = new QVBoxLayout(ui.allowanceList);
    list->setContentsMargins(0, 0, 0, 0);
    col->addWidget(ui.allowanceList);

    ui.save = primaryButton(this, QStringLiteral("saveSettings"));
    ui.save->setMinimumHeight(52);
    connect(ui.save, &QPushButton::clicked, this, [this] { save(); });
    col->addWidget(ui.save);
    // Has to stay last: retext(), render() and showAllowances() use the pointers in Ui without
    // checking them, so each widget must exist before the page is put to work.
    ready();
}

// Defined here and not in the class, because destroying the unique_ptr needs the full definition
// of Ui, which exists only in this source.
PayrollSettingsPage::~PayrollSettingsPage() = default;

// The part passed in brings its own leading slash, as in "/cao".
QString PayrollSettingsPage::payPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/payroll") + below;
}

void PayrollSettingsPage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Salarisinstellingen", "Payroll settings", "إعدادات الرواتب"));
    ui.numberLabel->setText(l10n::tr("Loonheffingennummer", "Payroll tax number", "رقم ضريبة الرواتب"));
    ui.whkLabel->setText(l10n::tr("Whk-premie % (beschikking Belastingdienst)",
                                  "Whk premium % (Belastingdienst decision)",
                                  "نسبة اشتراك Whk % (قرار مصلحة الضرائب)"));
    ui.large->setText(
        l10n::tr("Grote werkgever (hoge Aof)", "Large employer (high Aof)", "صاحب عمل كبير (Aof مرتفع)"));
    ui.holidayHeading->setText(l10n::tr("Vakantiegeld", "Holiday allowance", "بدل العطلة"));
    ui.yearly->setText(l10n::tr("Eén keer per jaar", "Once a year", "مرة في السنة"));
    ui.monthly->setText(l10n::tr("Elke maand", "Every month", "كل شهر"));
    ui.monthLabel->setText(l10n::tr("Uitbetalen in maand", "Pay out in month", "الدفع في شهر"));
    ui.travelLabel->setText(l10n::tr("Reiskosten cent per km (onbelast tot 23)",
                                     "Travel allowance cents per km (tax-free up to 23)",
                                     "بدل التنقل بالسنت لكل كم (معفى من الضريبة حتى 23)"));
    ui.allowancesHeading->setText(
        l10n::tr("Extra toeslagen (optioneel)", "Extra allowances (optional)", "بدلات إضافية (اختياري)"));
    ui.addAllowance->setText(l10n::tr("Toevoegen", "Add", "إضافة"));
    ui.save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
    // The allowance rows contain translated words such as "per month" that were fixed when the
    // rows were made, so they are rebuilt along with the labels.
    showAllowances();
}

void PayrollSettingsPage::render() {
    Ui& ui = *ui_;
    ui.save->setEnabled(!busy());
    const bool yearly = ui.payout == QLatin1String("YEARLY");
    // Only the visibility changes. The chosen month stays in Ui, is still sent with a monthly
    // payout, and is there again if the owner returns to yearly.
    ui.monthLabel->setVisible(yearly);
    ui.month->setVisible(yearly);
}

void PayrollSettingsPage::showAllowances() {
    Ui& ui = *ui_;
    QLayout* list = ui.allowanceList->layout();
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() leaves the old row a child of the list until the event loop runs.
            // Hiding it first keeps it from showing through the new rows in the meantime.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    int i = 0;
    for (const Json& allowance : ui.allowances) {
        // Inactive allowances stay in the stored array but get no row. The counter runs over the
        // rows shown, not the array: if the first of three entries is inactive, the second one
        // becomes allowance0.
        if (!allowance.is_object() || !json::flag(allowance, "active"))
            continue;
        auto* row = new QWidget(ui.allowanceList);
        row->setObjectName(QStringLiteral("allowance%1").arg(i++));
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 2, 0, 2);
        lines->setSpacing(0);
        auto* name = textLabel(row, QStringLiteral("rowTitle"), QStringLiteral("allowanceName"));
        name->setText(json::display(json::member(allowance, "name")));
        alignLeading(name);
        auto* text = textLabel(row, QStringLiteral("muted"), QStringLiteral("allowanceText"));
        text->setText(payroll::allowanceText(allowance));
        lines->addWidget(name);
        lines->addWidget(text);
        list->addWidget(row);
    }
}

Task<> PayrollSettingsPage::load(Guard) {
    // Both at the same time; either may fail without a word.
    auto allowances = api_.request(payPath(QStringLiteral("/allowances")));
    auto agreement = api_.request(payPath(QStringLiteral("/cao")));
    try {
        const Json answer = co_await std::move(allowances);
        // An answer that is not a list empties the rows, whereas a failed request throws before
        // this line and leaves them as they were.
        ui_->allowances = answer.is_array() ? answer : Json::array();
        showAllowances();
    } catch (const Abandoned&) {
        throw;
    } catch (...) {
    }
    // A separate try block, so that a failure of the allowances does not keep the agreement's card
    // from appearing.
    try {
        const Json answer = co_await std::move(agreement);
        // The card is made once. If load() runs again, the existing card stays with the agreement
        // it was built for.
        if (answer.is_object() && !ui_->summary) {
            ui_->summary = new CaoSummaryCard(json::text(answer, "id"), this);
            ui_->summarySlot->addWidget(ui_->summary);
        }
    } catch (const Abandoned&) {
        throw;
    } catch (...) {
    }
}

// Fetches the allowances alone, so values typed in the form but not yet saved are left untouched.
Task<> PayrollSettingsPage::loadAllowances() {
    const Guard alive(this);
    try {
        const Json answer = co_await api_.request(payPath(QStringLiteral("/allowances")));
        ui_->allowances = answer.is_array() ? answer : Json::array();
        showAllowances();
    } catch (...) {
    }
}

Task<bool> PayrollSettingsPage::save() {
    Ui& ui = *ui_;
    // The disabled button already stops a second press, but this also covers a call that does not
    // come from the button.
    if (busy())
        co_return false;
    // A rate that does not read (a sign, letters, "1.000", a fraction of a
    // cent) is refused on its field; nothing is sent.
    const QString whkTyped = ui.whk->text();
    const QString travelTyped = ui.travel->text();
    const numbers::Reading whkRead = numbers::read(whkTyped, payroll::premiumRules());
    const numbers::Reading travelRead = numbers::read(travelTyped, payroll::travelRateRules());
    // From here on the rates are whole numbers in the service's units: 1,22 percent becomes 122
    // basis points, and a travel rate of 23 stays 23 cents. An empty optional stands for a refused
    // field in the checks that follow.
    const std::optional<std::int64_t> whk = whkRead.ok() ? whkRead.number->scaled(2) : std::nullopt;
    const std::optional<std::int64_t> travel = travelRead.ok() ? travelRead.number->scaled(0) : std::nullopt;
    if (whk)
        ui.whkError->clear();
    else
        ui.whkError->setMessage(
            [whkTyped] { return numbers::read(whkTyped, payroll::premiumRules()).message; });
    if (travel)
        ui.travelError->clear();
    else
        ui.travelError->setMessage(
            [travelTyped] { return numbers::read(travelTyped, payroll::travelRateRules()).message; });
    // Both fields can show a message at once, but the cursor goes to the first one on the page
    // that needs correcting.
    if (!whk)
        ui.whk->setFocus();
    else if (!travel)
        ui.travel->setFocus();
    if (!whk || !travel)
        co_return false;
    Json body = Json::object();
    // The tax number is sent without a check on its form. The service judges it, and
    // sendSettings() turns a refusal into the sentence with the example.
    body["wageTaxNumber"] = json::utf8(ui.number->text().trimmed());
    body["employerSize"] = ui.large->isChecked() ? "LARGE" : "SMALL";
    body["whkBp"] = *whk;
    body["holidayPayout"] = json::utf8(ui.payout);
    body["holidayPayoutMonth"] = ui.payoutMonth;
    body["travelRateCents"] = *travel;
    // The page can be destroyed while the request is under way, so it is closed only if it still
    // exists. The result itself is a local value and can be returned either way.
    const Guard alive(this);
    const bool saved = co_await sendSettings(body);
    if (saved && alive.ok())
        close(true);
    co_return saved;
}

Task<bool> PayrollSettingsPage::sendSettings(Json body) {
    ActionUi more;
    // The service's refusal of the settings (any 4xx answer) gets the
    // number's sentence; another failure shows its own text.
    more.message = [](const std::exception& e) {
        if (payroll::refusesTaxNumber(e))
            return l10n::tr("Het loonheffingennummer ziet eruit als 123456789L01.",
                            "The payroll tax number looks like 123456789L01.",
                            "يبدو رقم ضريبة الرواتب هكذا: 123456789L01.");
        return printedError(e);
    };
    const QString path = payPath(QStringLiteral("/settings"));
    // The task is handed to the caller unawaited, so the lambda takes path and body by value: this
    // function's locals are gone by the time the request runs.
    return act(
        [this, path, body](Guard) -> Task<> {
            // The object needs a name to last until the request has finished or failed; an unnamed
            // temporary would be destroyed before the request was made.
            const Change change = changing();
            co_await api_.request(path, QStringLiteral("PUT"), body);
        },
        {ui_->save}, more);
}

// Runs from the open dialog to the refreshed list as one coroutine. Cancelling ends it without a
// request. After each wait the page may be gone, so the guard is asked before a member is used
// again.
Task<> PayrollSettingsPage::addAllowance() {
    const Guard alive(this);
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("allowanceDialog"));
    dialog->setWindowTitle(l10n::tr("Cao-toeslag", "CAO allowance", "بدل الاتفاقية الجماعية"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = textLabel(dialog, QStringLiteral("heading"));
    heading->setText(dialog->windowTitle());
    layout->addWidget(heading);
    auto* nameLabel = new QLabel(l10n::tr("Naam", "Name", "الاسم"), dialog);
    auto* name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("allowanceNameField"));
    nameLabel->setBuddy(name);
    layout->addWidget(nameLabel);
    layout->addWidget(name);
    auto* kind = new QComboBox(dialog);
    kind->setObjectName(QStringLiteral("allowanceKind"));
    kind->addItem(l10n::tr("% van uurloon per uur", "% of hourly wage per hour", "% من أجر الساعة لكل ساعة"),
                  QStringLiteral("PER_HOUR_PERCENT"));
    kind->addItem(l10n::tr("Bedrag per uur", "Amount per hour", "مبلغ لكل ساعة"),
                  QStringLiteral("PER_HOUR_AMOUNT"));
    kind->addItem(l10n::tr("Vast bedrag per maand", "Fixed amount per month", "مبلغ ثابت شهرياً"),
                  QStringLiteral("PER_MONTH_AMOUNT"));
    layout->addWidget(kind);
    // Matches the first kind in the list, which is already selected when the handler below is
    // connected and so does not trigger it.
    auto* valueLabel = new QLabel(QStringLiteral("%"), dialog);
    valueLabel->setObjectName(QStringLiteral("allowanceValueLabel"));
    alignLeading(valueLabel);
    auto* value = new QLineEdit(dialog);
    value->setObjectName(QStringLiteral("allowanceValue"));
    value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    valueLabel->setBuddy(value);
    connect(kind, &QComboBox::currentIndexChanged, valueLabel, [valueLabel, kind] {
        valueLabel->setText(kind->currentData().toString() == QLatin1String("PER_HOUR_PERCENT")
                                ? QStringLiteral("%")
                                : QStringLiteral("€"));
    });
    layout->addWidget(valueLabel);
    layout->addWidget(value);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("allowanceCancel"));
    auto* ok = buttons->addButton(l10n::tr("Opslaan", "Save", "حفظ"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("allowanceSave"));
    ok->setProperty("role", "primary");
    // The button box has styled it already: filled from now on.
    CardButton::repolish(ok);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The value goes to the service as typed, which turns it into basis
    // points or cents; only what does not read as a number at all is
    // refused here, and the dialog stays with what was typed.
    auto* refusal = new MessageLine(MessageLine::Kind::error, dialog);
    refusal->setObjectName(QStringLiteral("allowanceValueError"));
    // The buttons are already in the layout, so inserting at their index puts the message between
    // the value and the buttons.
    layout->insertWidget(layout->indexOf(buttons), refusal);
    connect(buttons, &QDialogButtonBox::accepted, dialog, payroll::acceptReadable(dialog, value, refusal, [] {
                return l10n::tr("Vul een getal in, zoals 12,5.", "Enter a number such as 12,5.",
                                "أدخل رقمًا مثل 12,5.");
            }));
    // Filled by reference when the dialog is accepted, while its fields surely still exist. The
    // object lives in the coroutine's frame, which is kept while it waits for the dialog, so the
    // reference stays valid.
    Json body = Json::object();
    connect(dialog, &QDialog::accepted, this, [&body, name, kind, value] {
        body["name"] = json::utf8(name->text().trimmed());
        // Takes the code stored with the item and not its visible text, which depends on the
        // language.
        body["kind"] = json::utf8(kind->currentData().toString());
        body["value"] = json::utf8(value->text().trimmed());
    });
    dialogs::keepFitted(dialog, this);
    name->setFocus();
    const bool accepted = co_await dialogs::run(dialog);
    if (!alive.ok() || !accepted)
        co_return;
    // The list is fetched again instead of adding the typed values to it, because the service
    // converts them: a typed 12,5 percent comes back as 1250 basis points. After a failed request
    // there is nothing new to fetch.
    if (co_await sendAllowance(body) && alive.ok())
        co_await loadAllowances();
}

Task<bool> PayrollSettingsPage::sendAllowance(Json body) {
    ActionUi more;
    // The dialog has closed by the time the request fails, so its message line cannot be used and
    // the error is shown on the page. Both forms are covered: finished text, and a function that
    // produces the wording.
    more.error = [this](const QString& text) { say(this, text); };
    more.errorWording = [this](std::function<QString()> wording) { say(this, std::move(wording)); };
    const QString path = payPath(QStringLiteral("/allowances"));
    return act(
        [this, path, body](Guard) -> Task<> {
            const Change change = changing();
            co_await api_.request(path, QStringLiteral("POST"), body);
        },
        {ui_->addAllowance}, more);
}

} // namespace kwantel
