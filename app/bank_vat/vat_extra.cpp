/*
 * Shows the VAT filings beside the ordinary return: corrections to earlier returns, the ICP and
 * OSS listings and the KOR. A load fetches four answers in parallel and keeps them only if all
 * four arrived; rendering then rebuilds the page from what is kept, one section per answer. The
 * owner can record two things, a correction that was sent and the start of the KOR. Both post
 * through the page's shared action runner and then reload, so the page shows the service's figures
 * and not a local guess. The ids of corrections under way are held in a set that both the buttons
 * and the sending code consult.
 */
#include "bank_vat/vat_extra.h"
#include "bank_vat/official_sources.h"

#include "bank_vat/vat_rules.h"
#include "bank_vat/vat_widgets.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// The outcome of one request. A null failure means that value holds the answer; otherwise value is
// still the default and must not be used.
struct Fetched {
    Json value;
    std::exception_ptr failure;
};

// One GET that never throws, so that parallel loads can all be awaited.
Task<Fetched> fetch(Api& api, QString path) {
    // The path is a by-value parameter because callers pass temporaries: the coroutine needs its
    // own copy once it is suspended. The Api is only referenced and has to outlive the request.
    Fetched out;
    try {
        out.value = co_await api.request(path);
    } catch (...) {
        // Keeping the exception itself, not its text, lets load() rethrow it with its type intact.
        out.failure = std::current_exception();
    }
    co_return out;
}

QLabel* label(QWidget* parent, const QString& text, const QString& role = {}, const QString& name = {}) {
    QLabel* l = textLabel(parent, role, name);
    l->setText(text);
    return l;
}

QFrame* tinted(QWidget* parent, const char* tone, const QString& text, const QString& name) {
    // No colours are set here. The frame carries role and tone as dynamic properties, which Qt
    // style sheets can select on.
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("role", QStringLiteral("notice"));
    frame->setProperty("tone", QString::fromLatin1(tone));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(label(frame, text));
    return frame;
}

// A card with a large title, a small grey explanation and the children.
Card* section(QWidget* parent, const QString& name, const QString& title, const QString& explanation) {
    // Callers append their own rows to the returned card's layout, so the title and explanation
    // come first in each section.
    auto* card = new Card(parent);
    card->setObjectName(name);
    card->layout()->addWidget(label(card, title, QStringLiteral("heading"), QStringLiteral("sectionTitle")));
    card->layout()->addWidget(
        label(card, explanation, QStringLiteral("small"), QStringLiteral("sectionText")));
    card->layout()->addSpacing(4);
    return card;
}

// The row joins the card's layout while still empty. Callers add their chips and then a stretch,
// which keeps the chips together at the leading edge.
QHBoxLayout* chipRow(QVBoxLayout* into) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    into->addLayout(row);
    return row;
}

void addChip(QHBoxLayout* row, QWidget* parent, const QString& caption, const QString& value) {
    row->addWidget(new vat::CopyChip(caption, value, QStringLiteral(" "), parent));
}

} // namespace

// Any role other than OWNER, a missing one included, leaves owner_ false, which disables the
// correction buttons and hides the KOR registration.
VatExtraPage::VatExtraPage(Api& api, const Json& organization, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), orgId_(json::display(json::member(organization, "id"))),
      owner_(json::text(organization, "role") == QLatin1String("OWNER")) {
    setObjectName(QStringLiteral("vatExtra"));
    addRefreshButton();
    QVBoxLayout* col = column();
    errorLine()->setObjectName(QStringLiteral("error"));
    col->addWidget(errorLine());
    // Comes last, when the error line already sits in the column: render() reads that line through
    // errorText().
    ready();
}

VatExtraPage::~VatExtraPage() = default;

std::optional<QString> VatExtraPage::errorText() const {
    // The cast only gets past the non-const accessor; the text is read and nothing is changed. An
    // empty line is reported as no error.
    const QString text = const_cast<VatExtraPage*>(this)->errorLine()->text();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString VatExtraPage::root() const {
    return Api::organizationPath(orgId_) + QStringLiteral("/vat-extra");
}

void VatExtraPage::retext() {
    setTitle(l10n::tr("Overige btw-aangiften", "Other VAT filings", "إقرارات ضريبة القيمة المضافة الأخرى"));
}

Task<> VatExtraPage::load(Guard alive) {
    // Worked out once, so that the ICP and OSS requests ask about the same date even if midnight
    // passes between them.
    const QString date = vat::lastQuarterDate(today()).toString(Qt::ISODate);
    const QString base = root();
    // All four tasks exist before the first is awaited. Since fetch() stores a failure instead of
    // throwing it, an early error can't leave this function while the other requests are still
    // unawaited.
    auto icp = fetch(api_, base + QStringLiteral("/icp/") + Api::segment(date));
    auto oss = fetch(api_, base + QStringLiteral("/oss/") + Api::segment(date));
    auto kor = fetch(api_, base + QStringLiteral("/kor"));
    auto corrections = fetch(api_, base + QStringLiteral("/corrections"));
    Fetched a = co_await std::move(icp);
    Fetched b = co_await std::move(oss);
    Fetched c = co_await std::move(kor);
    Fetched d = co_await std::move(corrections);
    // The page can be closed while the requests run, so its members are written only after this
    // check. Until here the awaited results sit in locals.
    alive.check();
    // One failure fails the load; what an earlier load kept stays.
    for (const Fetched* f : {&a, &b, &c, &d})
        if (f->failure)
            std::rethrow_exception(f->failure);
    // Reached only when no request failed, so the four members come from the same load. If both
    // ICP and KOR fail, the ICP failure is the one thrown, as it is first in the loop.
    icp_ = std::move(a.value);
    oss_ = std::move(b.value);
    kor_ = std::move(c.value);
    corrections_ = std::move(d.value);
}

void VatExtraPage::render() {
    QVBoxLayout* layout = freshContent();
    // The four answers are set together, so a missing icp_ means that no load has succeeded yet.
    // After a failed first load the error line replaces the spinner; after a failed reload the
    // earlier sections are drawn again.
    if (!icp_ && !errorText()) {
        auto* spinner = new Spinner(content(), 32);
        spinner->setObjectName(QStringLiteral("loading"));
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    // Corrections go on top and only when there are some. The other sections appear as soon as
    // their answer is there, even with nothing to report.
    if (corrections_ && !json::list(*corrections_, "corrections").empty())
        layout->addWidget(correctionsSection());
    if (icp_)
        layout->addWidget(icpSection());
    if (oss_)
        layout->addWidget(ossSection());
    if (kor_)
        layout->addWidget(korSection());
}

QWidget* VatExtraPage::correctionsSection() {
    Card* card = section(
        content(), QStringLiteral("corrections"),
        l10n::tr("Een eerdere aangifte moet worden gecorrigeerd",
                 "A correction to an earlier return is needed", "يلزم تصحيح إقرار سابق"),
        l10n::tr(
            "Er is na het indienen iets bijgekomen. Kleine verschillen gaan vanzelf mee in de volgende "
            "aangifte; "
            "dit is meer dan €1.000, dus u stuurt een suppletie. Kies in Mijn Belastingdienst \"een fout "
            "herstellen\" voor de aangifte hieronder en neem de bedragen over.",
            "Something was added after filing. Small differences go into the next return automatically; this "
            "one is above €1,000, so you send a correction (suppletie). In Mijn Belastingdienst choose "
            "\"correct "
            "an error\" for the return below and copy the amounts.",
            "أُضيف شيء بعد تقديم الإقرار. الفروق الصغيرة تدخل تلقائيًا في الإقرار التالي؛ هذا الفرق يتجاوز "
            "1000 "
            "يورو، لذا ترسل تصحيحًا (suppletie). اختر في Mijn Belastingdienst \"تصحيح خطأ\" للإقرار أدناه "
            "وانسخ "
            "المبالغ."));
    // Each correction gets a line with its period and amount, the chips to copy and its own
    // button.
    for (const Json& correction : json::list(*corrections_, "corrections")) {
        const QString filingId = json::display(json::member(correction, "filingId"));
        // The period takes the direction of the interface language while the amount is isolated as
        // left-to-right, so its sign and digits keep their order inside an Arabic sentence.
        card->layout()->addWidget(label(
            card,
            l10n::tr("Aangifte ", "Return ", "الإقرار ") +
                bidi::dateRange(json::display(json::member(correction, "start")),
                                json::display(json::member(correction, "end")),
                                l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight) +
                QStringLiteral(" · ") + l10n::tr("nog te betalen", "still to pay", "المتبقي للدفع") +
                QStringLiteral(" ") +
                main::isolateLtr(amounts::euroAsWritten(json::display(json::member(correction, "dueEuros")))),
            QStringLiteral("rowTitleStrong"), QStringLiteral("correctionLine")));
        QHBoxLayout* chips = chipRow(card->layout());
        for (const vat::Chip& chip : vat::correctionChips(json::member(correction, "diff")))
            addChip(chips, card, chip.caption, chip.value);
        chips->addStretch(1);
        auto* button =
            new QPushButton(l10n::tr("Suppletie verstuurd", "Correction sent", "تم إرسال التصحيح"), card);
        button->setObjectName(QStringLiteral("correctionSent"));
        button->setProperty("role", QStringLiteral("outlined"));
        // An empty id names no return and can't be recorded. The check on sending_ matters when
        // the page is rebuilt during a request: the new button would otherwise be enabled again.
        button->setEnabled(owner_ && !filingId.isEmpty() && !sending_.contains(filingId));
        // The id is captured by value, because the loop's string is gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, filingId, button] {
            // Disabled at once: a double click records once.
            button->setEnabled(false);
            sent(filingId);
        });
        card->layout()->addWidget(button, 0, Qt::AlignLeading);
        card->layout()->addSpacing(6);
    }
    // One portal button serves all the corrections above, so it stands outside the loop.
    card->layout()->addWidget(vat::portalButton(card, QStringLiteral("text")), 0, Qt::AlignLeading);
    return card;
}

QWidget* VatExtraPage::icpSection() {
    // Precondition: icp_ holds a value. render() checks that before it calls here, and does the
    // same for the OSS and KOR sections.
    const Json& icp = *icp_;
    Card* card = section(
        content(), QStringLiteral("icp"), QStringLiteral("ICP ") + json::display(json::member(icp, "label")),
        l10n::tr("Opgaaf intracommunautaire prestaties: per afnemer, goederen en diensten apart. "
                 "Uiterlijk ",
                 "EU supplies listing: per customer, goods and services separately. Due ",
                 "قائمة التوريدات داخل الاتحاد الأوروبي: لكل عميل، السلع والخدمات بشكل منفصل. "
                 "الموعد ") +
            json::display(json::member(icp, "deadline")) + QLatin1Char('.'));
    // The service's flag, not the number of rows, decides between the note and the portal button.
    // Rows are listed either way.
    const bool required = json::flag(icp, "required");
    if (!required)
        card->layout()->addWidget(
            label(card, l10n::tr("Niets op te geven.", "Nothing to report.", "لا شيء للإبلاغ عنه."), {},
                  QStringLiteral("nothingToReport")));
    // The service decides this too; the €50,000 stands only in the text and is not compared here.
    if (json::flag(icp, "monthlyRequired"))
        card->layout()->addWidget(tinted(card, "amber",
                                         l10n::tr("Meer dan €50.000 aan goederen: maandelijks opgeven.",
                                                  "Over €50,000 in goods: report monthly.",
                                                  "أكثر من 50000 يورو من السلع: أبلغ شهريًا."),
                                         QStringLiteral("monthlyNote")));
    // These amounts arrive in euros and are shown as they come, unlike the OSS figures, which
    // arrive in cents and are converted.
    for (const Json& row : json::list(icp, "rows")) {
        QHBoxLayout* chips = chipRow(card->layout());
        addChip(chips, card, l10n::tr("Btw-nr", "VAT no.", "الرقم الضريبي"),
                json::display(json::member(row, "vatId")));
        addChip(chips, card, l10n::tr("Goederen", "Goods", "السلع"),
                json::display(json::member(row, "goodsEuros")));
        addChip(chips, card, l10n::tr("Diensten", "Services", "الخدمات"),
                json::display(json::member(row, "servicesEuros")));
        chips->addStretch(1);
    }
    if (required)
        card->layout()->addWidget(vat::portalButton(card, QStringLiteral("text")), 0, Qt::AlignLeading);
    return card;
}

QWidget* VatExtraPage::ossSection() {
    const Json& oss = *oss_;
    Card* card = section(
        content(), QStringLiteral("oss"), QStringLiteral("OSS ") + json::display(json::member(oss, "label")),
        l10n::tr("Btw van andere EU-landen over afstandsverkopen aan consumenten. Uiterlijk ",
                 "VAT of other EU countries on distance sales to consumers. Due ",
                 "ضريبة دول الاتحاد الأوروبي الأخرى على المبيعات عن بُعد للمستهلكين. الموعد ") +
            json::display(json::member(oss, "deadline")) + QLatin1Char('.'));
    // The sales and the threshold are isolated as one run. Isolated one by one, the two amounts
    // could swap sides around the slash in a right-to-left line.
    card->layout()->addWidget(label(
        card,
        l10n::tr("Dit jaar", "This year", "هذا العام") + QStringLiteral(": ") +
            main::isolateLtr(payroll::euroCents(json::member(oss, "yearDistanceSalesCents")) +
                             QStringLiteral(" / ") + payroll::euroCents(json::member(oss, "thresholdCents"))),
        {}, QStringLiteral("ossYear")));
    const Json& countries = json::list(oss, "countries");
    for (const Json& country : countries) {
        const QString code = json::display(json::member(country, "country"));
        QHBoxLayout* chips = chipRow(card->layout());
        // The country code goes into the first caption only: for DE the chips read "DE sales" and
        // "VAT", so the two have to stay together in one row.
        addChip(chips, card, code + l10n::tr(" omzet", " sales", " مبيعات"),
                vat::decimalEuros(json::member(country, "baseCents")));
        addChip(chips, card, l10n::tr("btw", "VAT", "الضريبة"),
                vat::decimalEuros(json::member(country, "vatCents")));
        chips->addStretch(1);
    }
    // There is no required flag here as there is for the ICP; a listed country is what makes the
    // portal button useful.
    if (!countries.empty())
        card->layout()->addWidget(vat::portalButton(card, QStringLiteral("text")), 0, Qt::AlignLeading);
    return card;
}

QWidget* VatExtraPage::korSection() {
    const Json& kor = *kor_;
    Card* card = section(
        content(), QStringLiteral("kor"),
        l10n::tr("Kleineondernemersregeling (KOR)", "Small business scheme (KOR)",
                 "نظام الأعمال الصغيرة (KOR)"),
        l10n::tr("Omzetgrens €20.000 per jaar. Met KOR: geen btw rekenen of aftrekken, geen aangiften.",
                 "Turnover limit €20,000 a year. With KOR: no VAT charged or deducted, no returns.",
                 "حد الإيرادات 20000 يورو سنويًا. مع KOR: لا ضريبة تُحتسب أو تُخصم، ولا إقرارات."));
    card->layout()->addWidget(label(
        card,
        l10n::tr("Omzet dit jaar", "Turnover this year", "الإيرادات هذا العام") + QStringLiteral(": ") +
            main::isolateLtr(payroll::euroCents(json::member(kor, "turnoverCents")) + QStringLiteral(" / ") +
                             payroll::euroCents(json::member(kor, "limitCents"))),
        {}, QStringLiteral("korTurnover")));
    auto* bar = new QProgressBar(card);
    bar->setObjectName(QStringLiteral("korBar"));
    // Thousandths give the bar finer steps than whole percents would.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMaximumHeight(6);
    // Adding 0.5 before the cut to int rounds to the nearest step: a share of 0.4567 gives 457.2
    // and so 457. QProgressBar ignores values outside its range, so the share has to lie between 0
    // and 1.
    bar->setValue(
        int(vat::korShare(json::member(kor, "turnoverCents"), json::member(kor, "limitCents")) * 1000 + 0.5));
    card->layout()->addWidget(bar);
    const bool active = json::flag(kor, "active");
    card->layout()->addWidget(label(card,
                                    active ? l10n::tr("KOR actief", "KOR active", "KOR مفعّل")
                                           : l10n::tr("Geen KOR", "No KOR", "لا KOR"),
                                    QStringLiteral("rowTitleStrong"), QStringLiteral("korState")));
    // The status is judged apart from active. The near-limit note shows with or without the KOR,
    // while the exceeded note needs an active KOR, since it says that the scheme ends.
    const QString status = json::text(kor, "status");
    if (status == QLatin1String("NEAR_LIMIT"))
        card->layout()->addWidget(
            tinted(card, "amber",
                   l10n::tr("Let op: u zit dicht bij de grens.", "Note: you are near the limit.",
                            "تنبيه: أنت قريب من الحد."),
                   QStringLiteral("nearLimit")));
    if (status == QLatin1String("EXCEEDED") && active)
        card->layout()->addWidget(
            label(card,
                  l10n::tr("Grens overschreden: de KOR stopt; meld het de Belastingdienst.",
                           "Limit exceeded: the KOR ends; tell the Belastingdienst.",
                           "تم تجاوز الحد: ينتهي KOR؛ أبلغ Belastingdienst."),
                  QStringLiteral("error"), QStringLiteral("exceeded")));
    if (owner_ && !active) {
        // Where and how to register, without an upload: the registration
        // itself is recorded with the button below.
        card->layout()->addWidget(new OfficialSourceGuide(QStringLiteral("KOR"), {}, card));
        auto* record = new QPushButton(l10n::tr("KOR vastleggen", "Record the KOR", "تسجيل KOR"), card);
        record->setObjectName(QStringLiteral("recordKor"));
        record->setProperty("role", QStringLiteral("text"));
        // Reflects the moment of drawing only. The page can become busy later without being
        // redrawn, so the click handler asks again.
        record->setEnabled(!busy());
        connect(record, &QPushButton::clicked, this, [this] {
            if (!busy())
                registerKor();
        });
        card->layout()->addWidget(record, 0, Qt::AlignLeading);
    }
    return card;
}

// Asks for the start date and the letter's reference, then posts them. Gives false when the dialog
// is cancelled or the page is gone by then, otherwise the result of act().
Task<bool> VatExtraPage::registerKor() {
    // At least two dates are needed: the second one is preselected below and also seeds the chosen
    // date.
    const QList<QDate> dates = vat::korStartDates(today());
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("korDialog"));
    dialog->setWindowTitle(l10n::tr("KOR vastleggen", "Record the KOR", "تسجيل KOR"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(label(dialog, dialog->windowTitle(), QStringLiteral("heading")));
    layout->addWidget(
        label(dialog, l10n::tr("Alleen na bevestiging van de Belastingdienst. U rekent dan geen btw en "
                               "trekt geen btw af.",
                               "Only after confirmation from the Belastingdienst. You then charge no VAT "
                               "and deduct no VAT.",
                               "فقط بعد تأكيد Belastingdienst. عندها لا تحتسب ضريبة ولا تخصمها.")));
    auto* start = new QComboBox(dialog);
    start->setObjectName(QStringLiteral("korStart"));
    // The date itself travels as item data, so the choice is never parsed back from the translated
    // text.
    for (const QDate& d : dates)
        start->addItem(l10n::tr("Vanaf ", "From ", "من ") + d.toString(Qt::ISODate), d);
    start->setCurrentIndex(1);
    layout->addWidget(start);
    auto* referenceLabel =
        label(dialog, l10n::tr("Kenmerk brief", "Letter reference", "مرجع الرسالة"), QStringLiteral("small"));
    auto* reference = new QLineEdit(dialog);
    reference->setObjectName(QStringLiteral("korReference"));
    // Ties the caption to the field, so assistive technology can name the input.
    referenceLabel->setBuddy(reference);
    layout->addWidget(referenceLabel);
    layout->addWidget(reference);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("role", QStringLiteral("text"));
    auto* save = primaryButton(dialog, QStringLiteral("save"));
    save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Save closes the dialog at once, so a second click cannot record twice.
    connect(save, &QPushButton::clicked, dialog, [dialog, save] {
        save->setEnabled(false);
        dialog->accept();
    });
    // Must match the preselected index. activated fires only when the user picks an entry, so
    // without this start value an untouched list would post an invalid date. Shared pointers keep
    // both inputs readable after the dialog has closed, whatever has become of its widgets.
    auto chosen = std::make_shared<QDate>(dates.at(1));
    auto typed = std::make_shared<QString>();
    connect(start, &QComboBox::activated, dialog,
            [chosen, start](int i) { *chosen = start->itemData(i).toDate(); });
    connect(reference, &QLineEdit::textChanged, dialog, [typed](const QString& t) { *typed = t; });
    // Taken before the wait, because the page may be destroyed while the dialog is open. It is
    // tested first afterwards, before any member is used.
    const Guard alive(this);
    const bool confirmed = co_await dialogs::run(dialog);
    if (!alive.ok() || !confirmed)
        co_return false;
    Json body = Json::object();
    body["startsOn"] = json::utf8(chosen->toString(Qt::ISODate));
    // Spaces around the reference are dropped; an untouched field is posted as empty text.
    body["reference"] = json::utf8(typed->trimmed());
    // The reload belongs to the same action, so the page stays in one run until the new KOR state
    // is in. If the POST throws, the reload is skipped and the error goes to the handler below.
    auto request = [this, body](Guard) -> Task<> {
        co_await api_.request(root() + QStringLiteral("/kor"), QStringLiteral("POST"), body);
        co_await reload();
    };
    ActionUi more;
    more.error = [this](const QString& text) { say(this, text); };
    // Left empty: the dialog has closed and the page's own button checks busy() on each click.
    QList<QPointer<QWidget>> disable;
    co_return co_await act(std::move(request), std::move(disable), std::move(more));
}

// Records one correction as sent. Gives false without a request when the id is empty or already
// under way, otherwise the result of act().
Task<bool> VatExtraPage::sent(QString filingId) {
    if (filingId.isEmpty() || sending_.contains(filingId))
        co_return false;
    // Entered before the request starts, so a second call for the same return stops at the check
    // above and a redraw in the meantime shows its button disabled. Other returns are not held
    // back by this entry.
    sending_.insert(filingId);
    Json body = Json::object();
    body["filingId"] = json::utf8(filingId);
    body["method"] = "SUPPLETIE";
    auto request = [this, body](Guard) -> Task<> {
        co_await api_.request(root() + QStringLiteral("/corrections"), QStringLiteral("POST"), body);
        // The id is still in the set during this reload, so a correction that is still listed
        // keeps a disabled button until the step below.
        co_await reload();
    };
    ActionUi more;
    more.error = [this](const QString& text) { say(this, text); };
    // The id has to leave the set before the redraw, because correctionsSection() reads the set to
    // decide whether a button is enabled. In the other order the button would stay disabled until
    // some later redraw.
    more.done = [this, filingId] {
        sending_.remove(filingId);
        render();
    };
    QList<QPointer<QWidget>> disable;
    co_return co_await act(std::move(request), std::move(disable), std::move(more));
}

} // namespace kwantel
