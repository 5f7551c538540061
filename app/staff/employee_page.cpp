/*
 * Shows one employee and carries out the actions on that employee: hiring, payslips, sickness,
 * payroll taxes, monthly extras, and the pages for hirer, contract and end of employment. The
 * constructor builds the widgets once; `retext()` then fills in texts and `render()` decides what
 * is visible from the status, the owner flag and the tax credit. `load()` fetches payslips and
 * care lists but not the employee, so actions that change the employee update `status_` or
 * `employee_` themselves. Requests run through `act()`, and a coroutine that waits for a dialog or
 * another page checks its `Guard` before it touches this page again.
 */
#include "staff/employee_page.h"

#include "bank_vat/official_sources.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/date_field.h"
#include "core/errors.h"
#include "core/features.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/numbers.h"
#include "core/widgets.h"
#include "documents/document_viewer.h"
#include "documents/shared.h"
#include "payroll/hirers.h"
#include "payroll/payroll_page.h"
#include "staff/contracts.h"
#include "staff/end_employment.h"
#include "staff/portal_links.h"
#include "staff/staff_flows.h"
#include "staff/staff_inputs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace kwantel {

// In January the year that has just closed is the one wanted; from February on it is the current
// year. So 15 January 2026 gives 2025 and 1 February 2026 gives 2026.
int employee_page::statementYear(const QDate& today) {
    return today.month() == 1 ? today.year() - 1 : today.year();
}

// Turns a stored quantity into the text its field starts with, the reverse of `extraQuantity()`.
// Kilometres and monthly counts are stored as they are typed; any other kind is stored in minutes.
// No stored value gives an empty text, which differs from a stored 0, shown as "0".
QString employee_page::extraFieldText(const QString& key, const QString& kind,
                                      std::optional<long long> stored) {
    if (!stored)
        return {};
    if (key.startsWith(QLatin1String("TRAVEL:")) || kind == QLatin1String("PER_MONTH_AMOUNT"))
        return QString::number(*stored);
    // Minutes as hours: 90 gives "1.5", 120 gives "2".
    return QString::number(double(*stored) / 60.0, 'g', 15);
}

// Reads one extras field and gives one of three outcomes: `refused` with a text for the user,
// `send` with a quantity, or neither, which means the field is skipped. The dialog calls it when
// Save is pressed and the save calls it again with the same arguments, so both must keep passing
// the same flags for a field.
employee_page::ExtraValue employee_page::extraQuantity(const QString& text, bool travel, bool perMonth,
                                                       bool stored) {
    ExtraValue out;
    if (text.trimmed().isEmpty()) {
        // Emptying a stored value clears it; an empty field never stored sends nothing.
        out.send = stored;
        return out;
    }
    // Kilometres and counts are whole numbers; hours are kept as minutes.
    // None of them is below zero.
    numbers::Rules rules;
    // A whole number is required for kilometres and counts. Hours may be fractions, in steps of
    // one sixtieth, because they end up as whole minutes.
    if (travel || perMonth)
        rules.whole = true;
    else
        rules.step = 1.0 / 60.0;
    const numbers::Reading reading = numbers::read(text, rules);
    // Hours are multiplied by 60: "1.5" becomes 90, while 12 kilometres stay 12. `times` may give
    // no value even when the text read well, so the result is tested apart from `reading.ok()`.
    const std::optional<std::int64_t> quantity =
        reading.ok() ? reading.number->times(travel || perMonth ? 1 : 60) : std::nullopt;
    if (!quantity) {
        out.refused = true;
        // A text that did not read brings its own message. A number that read but could not be
        // converted has none, so it gets the general "unreadable" wording; without this the field
        // would be refused with an empty text.
        out.refusal =
            reading.ok() ? numbers::refusalText(numbers::Refusal::unreadable, text, rules) : reading.message;
        return out;
    }
    out.send = true;
    out.quantity = *quantity;
    return out;
}

// Pointers to the widgets that are used again after construction. They own nothing: the widgets
// belong to their Qt parents. The contents of `careArea` are not listed here, because `showCare()`
// throws them away and builds them anew; keeping a pointer to one of those would leave it
// dangling.
struct EmployeePage::Ui {
    QLabel* job = nullptr;
    QLabel* wage = nullptr;
    QLabel* ended = nullptr;
    QPushButton* hire = nullptr;
    QPushButton* hours = nullptr;
    QPushButton* extras = nullptr;
    QWidget* slipSection = nullptr;
    QLabel* slipHeading = nullptr;
    QLabel* noSlips = nullptr;
    CardList* slips = nullptr;
    QWidget* careSection = nullptr;
    QLabel* careHeading = nullptr;
    QWidget* careArea = nullptr;
    QVBoxLayout* careLayout = nullptr;
    QPushButton* annual = nullptr;
    Card* hirer = nullptr;
    QLabel* hirerName = nullptr;
    QLabel* hirerJob = nullptr;
    QPushButton* hirerEdit = nullptr;
    QPushButton* contract = nullptr;
    QPushButton* invite = nullptr;
    QPushButton* end = nullptr;
    QWidget* tax = nullptr;
    QLabel* taxHeading = nullptr;
    QLabel* bsnLine = nullptr;
    QLabel* creditLine = nullptr;
    QLabel* wwLine = nullptr;
    QLabel* pensionLine = nullptr;
    QLabel* bsnIcon = nullptr;
    QToolButton* expand = nullptr;
    QWidget* more = nullptr;
    QLineEdit* bsn = nullptr;
    QLabel* bsnLabel = nullptr;
    QCheckBox* credit = nullptr;
    QLabel* creditNote = nullptr;
    QLabel* formDateLabel = nullptr;
    DateField* formDate = nullptr;
    QLabel* wageLabel = nullptr;
    QLineEdit* lastWage = nullptr;
    MessageLine* lastWageError = nullptr;
    QPushButton* save = nullptr;
};

namespace {
QPushButton* makeButton(QWidget* parent, const QString& name, const char* role) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setProperty("role", role);
    b->setMinimumHeight(40);
    return b;
}

// The buttons an action disables, made outside the coroutines (GCC 12 cannot
// keep a braced list alive inside one).
QList<QPointer<QWidget>> only(QWidget* widget) {
    QList<QPointer<QWidget>> list;
    list.append(QPointer<QWidget>(widget));
    return list;
}

// Adds a row with a check mark and a text, and returns the text label for `retext()` to fill.
// `icon` hands back the mark for a line whose mark can change; only the BSN line asks for it, the
// other lines keep their check mark.
QLabel* statusLine(QWidget* parent, QVBoxLayout* layout, const QString& name, QLabel** icon = nullptr) {
    auto* row = new QHBoxLayout;
    auto* mark = new QLabel(parent);
    mark->setPixmap(icons::pixmap(QStringLiteral("check"), icons::kBrand, 18));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* text = textLabel(parent, {}, name);
    alignLeading(text);
    row->addWidget(text, 1);
    layout->addLayout(row);
    if (icon)
        *icon = mark;
    return text;
}
} // namespace

// Builds the whole widget tree in the order it stands on the page, with every section present
// whatever the status or role; `render()` hides what does not apply. `today_` is taken once here
// and serves the statement year, the form date range and the status text, while the sickness
// dialogs ask for the current date again.
EmployeePage::EmployeePage(Api& api, QString organizationId, Json employee, bool owner, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      employee_(std::move(employee)), owner_(owner), today_(QDate::currentDate()),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("employeePage"));
    // The status is kept apart from `employee_`, because hiring and ending change it on this page
    // while the "status" member of `employee_` stays as it was received. Code that needs the
    // present status must read `status_`.
    status_ = json::text(employee_, "status");
    const Json& credit = json::member(employee_, "apply_tax_credit");
    // The credit counts as applied unless the employee says false explicitly. A value that is null
    // or not a boolean therefore leaves the box ticked.
    credit_ = !(credit.is_boolean() && !credit.get<bool>());
    Ui& ui = *ui_;
    auto* col = column(760);
    col->addWidget(loadingBar());

    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("employeeCard"));
    ui.job = textLabel(card, QStringLiteral("heading"), QStringLiteral("employeeJob"));
    ui.job->setText(json::text(employee_, "job_title"));
    alignLeading(ui.job);
    ui.wage = textLabel(card, QStringLiteral("muted"), QStringLiteral("employeeWage"));
    // A recorded end: the last working day while it is still to come,
    // "Left" once it has passed.
    ui.ended = textLabel(card, QStringLiteral("muted"), QStringLiteral("employeeEnded"));
    card->layout()->addWidget(ui.job);
    card->layout()->addWidget(ui.wage);
    card->layout()->addWidget(ui.ended);
    col->addWidget(card);

    ui.hire = primaryButton(this, QStringLiteral("employeeHire"));
    connect(ui.hire, &QPushButton::clicked, this, [this] { hire(); });
    col->addWidget(ui.hire);
    ui.hours = makeButton(this, QStringLiteral("employeeHours"), "outlined");
    // The employee travels to the hours page as JSON text inside the context options. It is
    // written at the moment of the click, so changes made to `employee_` since the page opened,
    // such as a new end date, go along.
    connect(ui.hours, &QPushButton::clicked, this, [this] {
        FeatureContext context;
        context.api = &api_;
        context.organizationId = organizationId_;
        context.owner = owner_;
        context.options.insert(QStringLiteral("employee"), QString::fromUtf8(json::dump(employee_)));
        addHours(context);
    });
    col->addWidget(ui.hours);
    ui.extras = makeButton(this, QStringLiteral("employeeExtras"), "outlined");
    connect(ui.extras, &QPushButton::clicked, this, [this] { monthExtras(); });
    col->addWidget(ui.extras);

    ui.slipSection = new QWidget(this);
    auto* slipLayout = new QVBoxLayout(ui.slipSection);
    slipLayout->setContentsMargins(0, 8, 0, 0);
    ui.slipHeading = textLabel(ui.slipSection, QStringLiteral("heading"), QStringLiteral("slipHeading"));
    slipLayout->addWidget(ui.slipHeading);
    ui.noSlips = textLabel(ui.slipSection, QStringLiteral("muted"), QStringLiteral("noSlips"));
    slipLayout->addWidget(ui.noSlips);
    ui.slips = new CardList(QStringLiteral("slipList"), ui.slipSection, {.hideWhenEmpty = true});
    // The row number is turned into its key at once, and `openSlip()` finds the payslip by that
    // key. The list mixes two sources, so the row number alone would not tell which array to look
    // in.
    connect(ui.slips, &CardList::chosen, this, [this](int row) { openSlip(ui_->slips->row(row).key); });
    slipLayout->addWidget(ui.slips);
    col->addWidget(ui.slipSection);

    ui.careSection = new QWidget(this);
    auto* careLayout = new QVBoxLayout(ui.careSection);
    careLayout->setContentsMargins(0, 8, 0, 0);
    ui.careHeading = textLabel(ui.careSection, QStringLiteral("heading"), QStringLiteral("careHeading"));
    careLayout->addWidget(ui.careHeading);
    ui.careArea = new QWidget(ui.careSection);
    ui.careLayout = new QVBoxLayout(ui.careArea);
    ui.careLayout->setContentsMargins(0, 0, 0, 0);
    ui.careLayout->setSpacing(8);
    careLayout->addWidget(ui.careArea);
    col->addWidget(ui.careSection);

    ui.annual = makeButton(this, QStringLiteral("employeeAnnual"), "text");
    connect(ui.annual, &QPushButton::clicked, this, [this] { annualStatement(); });
    col->addWidget(ui.annual, 0, Qt::AlignLeading);

    ui.hirer = new Card(this);
    ui.hirer->setObjectName(QStringLiteral("hirerCard"));
    auto* hirerRow = new QHBoxLayout;
    auto* hirerIcon = new QLabel(ui.hirer);
    hirerIcon->setPixmap(icons::pixmap(QStringLiteral("office"), icons::kBrand, 22));
    hirerRow->addWidget(hirerIcon, 0, Qt::AlignTop);
    auto* hirerTexts = new QVBoxLayout;
    ui.hirerName = textLabel(ui.hirer, QStringLiteral("strong"), QStringLiteral("hirerName"));
    ui.hirerJob = textLabel(ui.hirer, QStringLiteral("muted"), QStringLiteral("hirerJob"));
    hirerTexts->addWidget(ui.hirerName);
    hirerTexts->addWidget(ui.hirerJob);
    hirerRow->addLayout(hirerTexts, 1);
    ui.hirerEdit = makeButton(ui.hirer, QStringLiteral("hirerEdit"), "text");
    hirerRow->addWidget(ui.hirerEdit, 0, Qt::AlignVCenter);
    connect(ui.hirerEdit, &QPushButton::clicked, this, [this] { openHirer(); });
    ui.hirer->layout()->addLayout(hirerRow);
    col->addWidget(ui.hirer);

    ui.contract = makeButton(this, QStringLiteral("employeeContract"), "text");
    connect(ui.contract, &QPushButton::clicked, this, [this] { openContract(); });
    col->addWidget(ui.contract, 0, Qt::AlignLeading);
    ui.invite = makeButton(this, QStringLiteral("employeeInvite"), "text");
    connect(ui.invite, &QPushButton::clicked, this, [this] { invite(); });
    col->addWidget(ui.invite, 0, Qt::AlignLeading);
    ui.end = makeButton(this, QStringLiteral("employeeEnd"), "danger-text");
    connect(ui.end, &QPushButton::clicked, this, [this] { openEnd(); });
    col->addWidget(ui.end, 0, Qt::AlignLeading);

    ui.tax = new Card(this);
    ui.tax->setObjectName(QStringLiteral("taxSection"));
    auto* taxLayout = static_cast<Card*>(ui.tax)->layout();
    ui.taxHeading = textLabel(ui.tax, QStringLiteral("heading"), QStringLiteral("taxHeading"));
    taxLayout->addWidget(ui.taxHeading);
    ui.bsnLine = statusLine(ui.tax, taxLayout, QStringLiteral("bsnLine"), &ui.bsnIcon);
    ui.creditLine = statusLine(ui.tax, taxLayout, QStringLiteral("creditLine"));
    ui.wwLine = statusLine(ui.tax, taxLayout, QStringLiteral("wwLine"));
    ui.pensionLine = statusLine(ui.tax, taxLayout, QStringLiteral("pensionLine"));
    ui.expand = new QToolButton(ui.tax);
    ui.expand->setObjectName(QStringLiteral("taxExpand"));
    ui.expand->setCheckable(true);
    ui.expand->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The program's disclosure arrow: the toolkit's own arrow stays on the
    // left in Arabic, over the end of the text.
    ui.expand->setIcon(icons::disclosure(false));
    taxLayout->addWidget(ui.expand);
    ui.more = new QWidget(ui.tax);
    auto* moreLayout = new QVBoxLayout(ui.more);
    moreLayout->setContentsMargins(0, 0, 0, 0);
    // "BSN (…)" starts with Latin letters: it still stands on the
    // interface's leading side.
    ui.bsnLabel = textLabel(ui.more, QStringLiteral("small"), QStringLiteral("taxBsnLabel"));
    alignLeading(ui.bsnLabel);
    moreLayout->addWidget(ui.bsnLabel);
    ui.bsn = new QLineEdit(ui.more);
    ui.bsn->setObjectName(QStringLiteral("taxBsn"));
    ui.bsn->setMaxLength(9);
    ui.bsn->setLayoutDirection(Qt::LeftToRight);
    ui.bsn->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    moreLayout->addWidget(ui.bsn);
    ui.credit = new QCheckBox(ui.more);
    ui.credit->setObjectName(QStringLiteral("taxCredit"));
    // The box gets its first value before `toggled` is connected. The other way round, ticking it
    // here would run `retext()` and `render()` while the form date widgets below are still null
    // pointers.
    ui.credit->setChecked(credit_);
    connect(ui.credit, &QCheckBox::toggled, this, [this](bool on) {
        credit_ = on;
        retext();
        render();
    });
    moreLayout->addWidget(ui.credit);
    ui.creditNote = textLabel(ui.more, QStringLiteral("muted"));
    moreLayout->addWidget(ui.creditNote);
    // The date on the employee's form: typed, from 2020 up to today.
    ui.formDateLabel = textLabel(ui.more, QStringLiteral("small"), QStringLiteral("taxFormDateLabel"));
    moreLayout->addWidget(ui.formDateLabel);
    ui.formDate = new DateField(QStringLiteral("taxFormDate"), ui.more);
    ui.formDate->setRange(QDate(2020, 1, 1), today_);
    ui.formDate->setCalendarStart(today_);
    ui.formDateLabel->setBuddy(ui.formDate->edit());
    // Two signals keep `formDate_` in step with the field: a day picked in the calendar arrives as
    // a value, while typing is read back from the field. `saveTax()` reads the field once more
    // through `check()` when the credit is on.
    connect(ui.formDate, &DateField::dateChosen, this, [this](const QDate& day) { formDate_ = day; });
    connect(ui.formDate, &DateField::edited, this, [this] { formDate_ = ui_->formDate->date(); });
    moreLayout->addWidget(ui.formDate);
    ui.wageLabel = textLabel(ui.more, QStringLiteral("small"));
    moreLayout->addWidget(ui.wageLabel);
    ui.lastWage = new QLineEdit(ui.more);
    ui.lastWage->setObjectName(QStringLiteral("taxLastWage"));
    ui.lastWage->setLayoutDirection(Qt::LeftToRight);
    ui.lastWage->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    moreLayout->addWidget(ui.lastWage);
    ui.lastWageError = new MessageLine(MessageLine::Kind::error, ui.more);
    ui.lastWageError->setObjectName(QStringLiteral("taxLastWageError"));
    // `textEdited` is sent for typing only, not for `setText()`. The refusal disappears as soon as
    // the user starts to correct the amount.
    connect(ui.lastWage, &QLineEdit::textEdited, ui.lastWageError, &MessageLine::clear);
    moreLayout->addWidget(ui.lastWageError);
    ui.save = primaryButton(ui.more, QStringLiteral("taxSave"));
    connect(ui.save, &QPushButton::clicked, this, [this] { saveTax(); });
    // A refused form date keeps Save disabled: no form date is sent in its place.
    holdWhileRefused(ui.save, {ui.formDate}, [this] { render(); });
    moreLayout->addWidget(ui.save);
    ui.more->setVisible(false);
    connect(ui.expand, &QToolButton::toggled, this, [this](bool open) {
        ui_->more->setVisible(open);
        ui_->expand->setIcon(icons::disclosure(open));
    });
    taxLayout->addWidget(ui.more);
    col->addWidget(ui.tax);
    col->addStretch(1);
    enableRefresh();
    // Comes last: `retext()` and `render()` use the pointers in `Ui` without testing them, so each
    // widget must exist before either of them runs. A new widget that they touch has to be created
    // above this line.
    ready();
}

// Defaulted here and not in the header, because destroying the `Ui` held by the smart pointer
// needs its full definition, which only this source file has.
EmployeePage::~EmployeePage() = default;

// The id as text, for request paths and for the test whether there is one at all. Request bodies
// and comparisons with received rows use the JSON value from `employee_` instead, so that a number
// stays a number.
QString EmployeePage::employeeId() const {
    return json::display(json::member(employee_, "id"));
}
// Staff and payroll requests live under two branches of the same organization path. `below` must
// start with a slash: `payPath("/sick-cases")` gives the organization's path followed by
// "/payroll/sick-cases".
QString EmployeePage::staffPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff") + below;
}
QString EmployeePage::payPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/payroll") + below;
}

// Sets the member and the visible field together, so what is shown and what is sent agree. An
// invalid day is ignored and leaves both as they were.
void EmployeePage::setFormDate(const QDate& day) {
    if (!day.isValid())
        return;
    formDate_ = day;
    ui_->formDate->setDate(day);
}

// Writes every text again from the current data and language, so it can run any number of times.
// It is also the way to show changed data: the credit box, `openHirer()` and `openEnd()` call it
// after they change a member. Visibility is left to `render()`, which those callers run next.
void EmployeePage::retext() {
    Ui& ui = *ui_;
    setTitle(json::text(employee_, "full_name"));
    ui.wage->setText(amounts::perHour(payroll::euroCents(json::member(employee_, "hourly_wage_cents"))) +
                     QStringLiteral(" · ") + l10n::tr("sinds", "since", "منذ") + QLatin1Char(' ') +
                     main::isolateLtr(json::text(employee_, "start_on").left(10)));
    // `employeeStatusText()` takes the whole employee, so it gets a copy with the present status
    // put in. After `openEnd()` the original may still say "ACTIVE" while `status_` says "ENDED".
    Json shown = employee_;
    shown["status"] = json::utf8(status_);
    ui.ended->setText(payroll::employeeStatusText(shown, today_));
    ui.hire->setText(l10n::tr("In dienst nemen", "Hire", "توظيف"));
    ui.hours->setText(l10n::tr("Uren vastleggen", "Record hours", "تسجيل الساعات"));
    ui.extras->setText(l10n::tr("Toeslagen en reiskosten", "Allowances and travel", "البدلات والتنقل"));
    ui.slipHeading->setText(l10n::tr("Loonstroken", "Payslips", "قسائم الرواتب"));
    ui.noSlips->setText(l10n::tr("Nog geen loonstroken.", "No payslips yet.", "لا توجد قسائم رواتب بعد."));
    ui.careHeading->setText(l10n::tr("Ziekte", "Sickness", "المرض"));
    ui.annual->setText(l10n::tr("Jaaropgaaf", "Annual statement", "الكشف السنوي"));
    ui.hirerName->setText(json::text(employee_, "hirer_name"));
    ui.hirerJob->setText(l10n::tr("Inlener", "Hirer", "الجهة المستفيدة") + QStringLiteral(" · ") +
                         json::text(employee_, "cao_job"));
    ui.hirerEdit->setText(l10n::tr("Wijzigen", "Change", "تغيير"));
    ui.contract->setText(l10n::tr("Arbeidsovereenkomst", "Employment contract", "عقد العمل"));
    ui.invite->setText(l10n::tr("Laat de medewerker uren doorgeven", "Let the employee submit hours",
                                "دع الموظف يرسل الساعات"));
    ui.end->setText(l10n::tr("Uit dienst", "End employment", "إنهاء التوظيف"));
    ui.taxHeading->setText(l10n::tr("Loonheffingen", "Payroll taxes", "ضرائب الرواتب"));
    const bool hasBsn = json::flag(employee_, "has_bsn");
    ui.bsnLine->setText(
        hasBsn ? l10n::tr("BSN opgeslagen (versleuteld)", "BSN saved (encrypted)", "تم حفظ BSN (مشفر)")
               : l10n::tr("BSN ontbreekt nog", "BSN still missing", "رقم BSN غير موجود بعد"));
    ui.bsnIcon->setPixmap(hasBsn ? icons::pixmap(QStringLiteral("check"), icons::kBrand, 18)
                                 : icons::pixmap(QStringLiteral("info"), QColor(0xB2, 0x6A, 0x00), 18));
    ui.creditLine->setText(
        credit_
            ? l10n::tr("Loonheffingskorting toegepast (hoofdbaan)", "Payroll tax credit applied (main job)",
                       "تم تطبيق الخصم الضريبي (الوظيفة الرئيسية)")
            : l10n::tr("Geen loonheffingskorting (andere hoofdbaan)",
                       "No payroll tax credit (other main job)", "لا خصم ضريبي (وظيفة رئيسية أخرى)"));
    // The low premium needs both conditions: a term of "INDEFINITE" and an employment type other
    // than "ZERO_HOURS". A permanent on-call contract is therefore high, and so is an employee
    // whose term type is missing.
    const bool high = json::text(employee_, "term_type") != QLatin1String("INDEFINITE") ||
                      json::text(employee_, "employment_type") == QLatin1String("ZERO_HOURS");
    ui.wwLine->setText(high ? l10n::tr("Hoge WW-premie: tijdelijk of oproepcontract",
                                       "High WW premium: fixed-term or on-call contract",
                                       "قسط WW مرتفع: عقد محدد المدة أو عند الطلب")
                            : l10n::tr("Lage WW-premie: vast contract, vaste uren",
                                       "Low WW premium: permanent contract, fixed hours",
                                       "قسط WW منخفض: عقد دائم وساعات ثابتة"));
    ui.pensionLine->setText(l10n::tr("Pensioen via de cao, automatisch",
                                     "Pension under the collective agreement, automatic",
                                     "التقاعد وفق الاتفاقية الجماعية، تلقائيًا"));
    ui.expand->setText(
        l10n::tr("Alleen als het anders moet", "Only if it must be different", "فقط إذا لزم الاختلاف"));
    ui.expand->setIcon(icons::disclosure(ui.expand->isChecked()));
    // The Arabic text opens with a right-to-left mark (U+200F). Its first visible letters are
    // Latin, and without the mark they would make the whole label run from left to right.
    ui.bsnLabel->setText(
        l10n::tr("BSN (versleuteld opgeslagen)", "BSN (stored encrypted)", "\u200FBSN (يُحفظ مشفرًا)"));
    ui.credit->setText(
        l10n::tr("Loonheffingskorting toepassen", "Apply loonheffingskorting", "تطبيق loonheffingskorting"));
    ui.creditNote->setText(l10n::tr("Alleen bij één werkgever tegelijk, zoals op het formulier.",
                                    "Only with one employer at a time, as on the form.",
                                    "مع صاحب عمل واحد فقط في كل مرة، كما في النموذج."));
    ui.formDateLabel->setText(l10n::tr("Datum van het formulier", "Form date", "تاريخ النموذج"));
    ui.formDate->edit()->setAccessibleName(ui.formDateLabel->text());
    ui.wageLabel->setText(l10n::tr("Jaarloon vorig jaar (voor vakantiegeld)",
                                   "Last year's annual wage (for holiday allowance)",
                                   "الأجر السنوي للعام الماضي (لبدل الإجازة)"));
    ui.save->setText(l10n::tr("Opslaan", "Save", "حفظ"));
    // The payslip rows and care cards have their wording fixed when they are built, so a change of
    // language has to build both again from the lists in memory. No request is made here.
    showSlips();
    showCare();
}

// Decides what the page offers. A draft shows no hours, extras, payslips, sickness or annual
// statement, and its owner can hire. Inviting needs an active employee, and ending is offered
// until the employment has ended. Money matters and contract actions are for the owner only. It
// must run after each change of `status_`, `credit_` or the hirer, since nothing else moves these
// widgets.
void EmployeePage::render() {
    Ui& ui = *ui_;
    const bool draft = status_ == QLatin1String("DRAFT");
    ui.hire->setVisible(draft && owner_);
    ui.ended->setVisible(status_ == QLatin1String("ENDED"));
    ui.hire->setEnabled(!busy());
    ui.hours->setVisible(!draft);
    ui.extras->setVisible(!draft);
    ui.slipSection->setVisible(!draft);
    ui.careSection->setVisible(!draft);
    ui.annual->setVisible(!draft && owner_);
    const Json& hirer = json::member(employee_, "hirer_name");
    ui.hirer->setVisible(owner_ && !hirer.is_null() && !hirer.empty());
    ui.contract->setVisible(owner_);
    ui.invite->setVisible(owner_ && status_ == QLatin1String("ACTIVE"));
    ui.end->setVisible(owner_ && status_ != QLatin1String("ENDED"));
    ui.tax->setVisible(owner_);
    ui.formDateLabel->setVisible(credit_);
    ui.formDate->setVisible(credit_);
    ui.save->setEnabled(!busy());
}

// --- payslips --------------------------------------------------------------------------

Task<> EmployeePage::load(Guard) {
    const QString id = employeeId();
    if (id.isEmpty())
        co_return;
    // The payslips and the care lists are asked for together; a failure keeps
    // what was shown, without a message.
    auto slips =
        api_.request(payPath(QStringLiteral("/employees/") + Api::segment(id) + QStringLiteral("/slips")));
    auto received = api_.request(
        staffPath(QStringLiteral("/employees/") + Api::segment(id) + QStringLiteral("/payslips")));
    // Started before the payslips are awaited and awaited at the very end, outside the `try`. A
    // failure of the payslips therefore does not keep the care section from loading, and
    // `loadCare()` deals with its own failures.
    auto care = loadCare();
    try {
        Json a = co_await std::move(slips);
        Json b = co_await std::move(received);
        // Both lists are replaced or neither is. If one answer is no array, the old pair stays,
        // and so do the rows on screen, whose keys are positions in exactly these arrays.
        if (a.is_array() && b.is_array()) {
            slips_ = std::move(a);
            received_ = std::move(b);
            showSlips();
        }
    } catch (const Abandoned&) {
        // `Abandoned` is passed on and not swallowed like an ordinary failure: it ends this
        // coroutine here, so nothing after the `try` runs.
        throw;
    } catch (const std::exception&) {
    }
    co_await std::move(care);
}

// Builds one list from two sources: first the payslips from payroll, with amounts, then those
// received earlier, with only a month. Each key holds the source and the position in its array,
// such as "slip:0" or "received:2", and `openSlip()` takes it apart again. Whoever replaces
// `slips_` or `received_` must call this straight after, or a click would open a different
// payslip.
void EmployeePage::showSlips() {
    Ui& ui = *ui_;
    QList<CardRow> rows;
    int index = 0;
    for (const Json& s : slips_) {
        CardRow r;
        r.key = QStringLiteral("slip:%1").arg(index++);
        r.title = json::text(s, "month");
        // Any status other than "POSTED" is marked as a draft, a missing one included.
        if (json::text(s, "status") != QLatin1String("POSTED"))
            r.title += QStringLiteral(" · ") + l10n::tr("concept", "draft", "مسودة");
        r.subtitle = l10n::tr("Netto", "Net", "الصافي") + QLatin1Char(' ') +
                     main::isolateLtr(payroll::euroCents(json::member(s, "net_cents"))) +
                     QStringLiteral(" · ") + l10n::tr("bruto", "gross", "الإجمالي") + QLatin1Char(' ') +
                     main::isolateLtr(payroll::euroCents(json::member(s, "gross_cents")));
        const Json& hours = json::member(s, "hours");
        // The hours are optional: without a number the subtitle simply ends after the gross
        // amount.
        if (hours.is_number())
            r.subtitle += QStringLiteral(" · ") + main::isolateLtr(json::display(hours)) + QLatin1Char(' ') +
                          l10n::tr("uur", "h", "س");
        r.icon = QStringLiteral("receipt");
        r.iconColor = icons::kBrand;
        r.mark = QStringLiteral("document");
        rows << r;
    }
    // Positions start at 0 again, because they count within `received_`. Carrying on from the
    // first loop would point past the right payslip or beyond the end of the array.
    index = 0;
    for (const Json& s : received_) {
        CardRow r;
        r.key = QStringLiteral("received:%1").arg(index++);
        r.title = json::text(s, "period_month").left(7);
        r.subtitle =
            l10n::tr("Eerder ontvangen loonstrook", "Payslip received earlier", "قسيمة راتب مستلمة سابقًا");
        r.icon = QStringLiteral("receipt");
        r.iconColor = icons::kMuted;
        r.mark = QStringLiteral("document");
        rows << r;
    }
    ui.noSlips->setVisible(rows.isEmpty());
    ui.slips->setVisible(!rows.isEmpty());
    ui.slips->setRows(rows);
}

// Opens the payslip behind a key from `showSlips()`. For "received:2" the kind is "received" and
// the index 2. An unknown kind, an index outside its array or a payslip without an id ends
// quietly, with nothing opened. The two kinds differ in their path and in the member that holds
// the month.
void EmployeePage::openSlip(const QString& key) {
    const QString kind = key.section(QLatin1Char(':'), 0, 0);
    const int index = key.section(QLatin1Char(':'), 1).toInt();
    const QString name = json::text(employee_, "full_name");
    DocumentRef ref;
    ref.mime = QStringLiteral("application/pdf");
    if (kind == QLatin1String("slip") && index >= 0 && index < int(slips_.size())) {
        const Json& s = slips_[size_t(index)];
        const QString id = json::display(json::member(s, "id"));
        const QString month = json::text(s, "month");
        if (id.isEmpty())
            return;
        // Relative to the organization, unlike the results of `payPath()`: `openDocument()` is
        // handed the organization id separately.
        ref.path = QStringLiteral("/payroll/slips/") + Api::segment(id) + QStringLiteral("/pdf");
        ref.fileName = main::safeFileName(QStringLiteral("loonstrook-") + month + QLatin1Char('-') + name +
                                              QStringLiteral(".pdf"),
                                          QStringLiteral("loonstrook.pdf"));
        ref.title = l10n::tr("Loonstrook", "Payslip", "قسيمة الراتب") + QLatin1Char(' ') + month;
    } else if (kind == QLatin1String("received") && index >= 0 && index < int(received_.size())) {
        const Json& s = received_[size_t(index)];
        const QString id = json::display(json::member(s, "id"));
        // Only the year and month of a date are kept: "2026-03-01" becomes "2026-03", the same
        // shape as the title that `showSlips()` gives this row.
        const QString month = json::text(s, "period_month").left(7);
        if (id.isEmpty())
            return;
        ref.path = QStringLiteral("/staff/payslips/") + Api::segment(id) + QStringLiteral("/pdf");
        ref.fileName = main::safeFileName(QStringLiteral("loonstrook-") + month + QLatin1Char('-') + name +
                                              QStringLiteral(".pdf"),
                                          QStringLiteral("loonstrook.pdf"));
        ref.title = l10n::tr("Loonstrook", "Payslip", "قسيمة الراتب") + QLatin1Char(' ') + month;
    } else {
        return;
    }
    openDocument(this, api_, organizationId_, ref);
}

// Fetches the PDF for the year from `statementYear()` and shares it. The year is settled once and
// used for the path, the file name and the refusal text, so the three cannot differ.
Task<> EmployeePage::annualStatement() {
    const int year = employee_page::statementYear(today_);
    const QString path = payPath(QStringLiteral("/employees/") + Api::segment(employeeId()) +
                                 QStringLiteral("/annual/") + QString::number(year));
    const QString file = QStringLiteral("jaaropgaaf-%1-").arg(year) + json::text(employee_, "full_name") +
                         QStringLiteral(".pdf");
    // The path, file name and year are captured by value, because the lambda is itself a coroutine
    // and is still running after its first wait. The `Failure` it throws carries a finished
    // sentence for the user, which `more.message` below picks out; other exceptions get the
    // general wording.
    const auto run = [this, path, file, year](Guard) -> Task<> {
        try {
            co_await documents::shareDownload(api_, path, QStringLiteral("application/pdf"),
                                              main::safeFileName(file, QStringLiteral("jaaropgaaf.pdf")));
        } catch (const ApiError& e) {
            // The service's refusal (any 4xx answer) means no statement for
            // that year; another failure says what went wrong.
            if (e.refused())
                throw Failure(l10n::tr("Nog geen geboekte maanden in %1.", "No posted months in %1 yet.",
                                       "لا توجد أشهر مرحّلة في %1 بعد.")
                                  .arg(year));
            throw;
        }
    };
    ActionUi more;
    more.message = [](const std::exception& e) {
        const auto* f = dynamic_cast<const Failure*>(&e);
        return f ? f->message() : printedError(e);
    };
    // Errors of this action appear through `say()`. The second callback receives a function that
    // makes the text, not the text itself, so the wording can be produced again later.
    more.error = [this](const QString& text) { say(this, text); };
    more.errorWording = [this](std::function<QString()> wording) { say(this, std::move(wording)); };
    co_await act(run, only(ui_->annual), std::move(more));
}

// --- hire and payroll taxes ----------------------------------------------------------

Task<bool> EmployeePage::hire() {
    // Hires the employee. This method is not a coroutine: it only prepares the path and returns
    // the task from `act()`, which is why a braced list of buttons can stand here where the
    // coroutines use `only()`.
    const QString path =
        staffPath(QStringLiteral("/employees/") + Api::segment(employeeId()) + QStringLiteral("/hire"));
    return act(
        [this, path](Guard) -> Task<> {
            co_await api_.request(path, QStringLiteral("POST"));
            // Reached only when the request succeeded; a failure throws above and the employee
            // stays a draft. The status has to be set by hand, since `reload()` fetches payslips
            // and care lists but not the employee. `render()` comes before the reload, so the
            // sections for an active employee appear without waiting for it.
            status_ = QStringLiteral("ACTIVE");
            render();
            reload();
        },
        {ui_->hire});
}

// The context is taken by value because this coroutine goes on after the click handler, where the
// context was a local variable, has returned.
Task<> EmployeePage::addHours(FeatureContext context) {
    const Guard alive(this);
    const std::optional<QVariant> saved =
        co_await features::openForResult(this, QStringLiteral("hoursEntry"), context);
    // The guard is tested first, as this page may have gone while the hours page was open. Closing
    // that page without saving gives no result, or one that is not true, and then no message
    // appears.
    if (alive.ok() && saved && saved->toBool())
        say(this, l10n::tr("Uren opgeslagen", "Hours saved", "تم حفظ الساعات"));
}

Task<bool> EmployeePage::saveTax() {
    // Checks the fields from top to bottom and stops at the first refusal, with the focus on that
    // field and nothing sent. Returns false for a refusal; otherwise the result of `act()` for the
    // request.
    Ui& ui = *ui_;
    // A typed form date that does not read, or lies outside its range, is
    // refused on its field: nothing is sent.
    if (credit_ && !ui.formDate->isEmpty()) {
        const std::optional<QDate> typed = ui.formDate->check();
        if (!typed) {
            ui.formDate->edit()->setFocus();
            co_return false;
        }
        formDate_ = typed;
    }
    // With no form date at all, the first day of employment takes its place. It goes through
    // `setFormDate()`, so the user sees in the field which date is sent. If the start date does
    // not read either, the body has no form date.
    if (!formDate_) {
        const QDate start = QDate::fromString(json::text(employee_, "start_on").left(10), Qt::ISODate);
        if (start.isValid())
            setFormDate(start);
    }
    Json body = Json::object();
    // The BSN goes only into this request body: never logged, never stored.
    const QString bsn = ui.bsn->text().trimmed();
    // An empty field leaves the member out of the body. The field is never filled with a stored
    // number; the page knows only from "has_bsn" that there is one.
    if (!bsn.isEmpty())
        body["bsn"] = json::utf8(bsn);
    body["applyTaxCredit"] = credit_;
    if (formDate_)
        body["taxCreditFormOn"] = json::utf8(formDate_->toString(Qt::ISODate));
    const QString wage = ui.lastWage->text().trimmed();
    if (!wage.isEmpty()) {
        // An amount of money in euros; "31.000" reads two ways and is refused
        // on its field, as is a sign or an amount that is no amount.
        const numbers::Rules rules{.step = 0.01, .amount = true};
        const numbers::Reading reading = numbers::read(wage, rules);
        if (!reading.ok()) {
            // The message is a function that reads the same text again, with copies of the text
            // and rules. It does not depend on what the field holds by the time the wording is
            // made.
            ui.lastWageError->setMessage([wage, rules] { return numbers::read(wage, rules).message; });
            ui.lastWage->setFocus();
            co_return false;
        }
        // The amount goes out as text in the number's plain form and not as a JSON number, which
        // keeps it clear of binary rounding.
        body["previousYearWage"] = json::utf8(reading.number->plain());
    }
    ui.lastWageError->clear();
    const QString path = payPath(QStringLiteral("/employees/") + Api::segment(employeeId()));
    ActionUi more;
    // The service's refusal of the details (any 4xx answer) asks to check
    // them; another failure (no connection, the service down) shows its own
    // text.
    more.message = [](const std::exception& e) {
        const auto* api = dynamic_cast<const ApiError*>(&e);
        return api && api->refused() ? l10n::tr("Controleer het BSN en de gegevens.",
                                                "Check the BSN and the details.", "تحقق من BSN والبيانات.")
                                     : printedError(e);
    };
    const auto run = [this, path, body](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("PUT"), body);
        say(this, [] { return l10n::tr("Opgeslagen", "Saved", "تم الحفظ"); });
    };
    co_return co_await act(run, only(ui.save), std::move(more));
}

// --- other pages -----------------------------------------------------------------------

Task<> EmployeePage::openHirer() {
    // Opens the page to change the hirer and takes over the choice it returns. An invalid result
    // means the page closed without one, and nothing changes. A text holding a JSON object is the
    // new choice. Any other valid result, including text that does not parse, leads to a reload.
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const Guard alive(this);
    auto* page = new HirerPage(api_, organizationId_, employee_);
    // A second route to the same news, for a page whose work finishes apart from its result.
    // `whileAlive` ties the callback to this page, because it may come at a time when this one has
    // closed.
    page->whenSettled(whileAlive(this, [this] { reload(); }));
    const QVariant result = co_await nav->push(page);
    if (!alive.ok() || !result.isValid())
        co_return;
    Json choice;
    if (result.userType() == QMetaType::QString)
        choice = json::tryParse(result.toString().toUtf8()).value_or(Json());
    if (!choice.is_object()) {
        // Gone while its save was under way: this page looks again.
        reload();
        co_return;
    }
    // The result uses other member names than the employee, so each is copied under its own name
    // here. The lambda holds `choice` by reference, which is fine only because it is called at
    // once, with no wait in between. A member added to the result needs its own line below, or
    // this page keeps showing the old value.
    const auto copy = [this, &choice](const char* from, const char* to) {
        employee_[to] = json::member(choice, from);
    };
    copy("hirerName", "hirer_name");
    copy("hirerCao", "hirer_cao");
    copy("hirerVariant", "hirer_cao_variant");
    copy("caoJob", "cao_job");
    copy("prior", "prior_experience_years");
    retext();
    render();
}

Task<> EmployeePage::openContract() {
    // The contract page receives its own copy of the employee and its result is not used, so
    // nothing it does changes `employee_` here.
    if (Navigator* nav = Navigator::of(this))
        co_await nav->push(new ContractPage(api_, organizationId_, employee_));
}

Task<> EmployeePage::openEnd() {
    // Opens the page that ends the employment. The result has three cases: invalid means nothing
    // was done, a date in ISO form means the end was recorded, and any other valid value leads to
    // a reload.
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const Guard alive(this);
    auto* page = new EndEmploymentPage(api_, organizationId_, employee_);
    page->whenSettled(whileAlive(this, [this] { reload(); }));
    const QVariant result = co_await nav->push(page);
    // The page closes with the last working day it recorded; every date
    // asked for on this page (hours, sickness) lies up to it from now on.
    const QDate end =
        result.userType() == QMetaType::QString ? QDate::fromString(result.toString(), Qt::ISODate) : QDate();
    // Gone while the end was under way: this page looks again.
    if (alive.ok() && result.isValid() && !end.isValid())
        reload();
    if (alive.ok() && end.isValid()) {
        // The status changes at once, even when the last working day is still to come; the line on
        // the card tells the two apart by comparing with `today_`. `end_on` is written into
        // `employee_` because the sick day range is worked out from it, and no later load would
        // bring it in.
        status_ = QStringLiteral("ENDED");
        employee_["end_on"] = json::utf8(staff_flows::isoDay(end));
        retext();
        render();
    }
}

Task<> EmployeePage::invite() {
    co_await portal_links::inviteEmployeeToPortal(this, api_, organizationId_, employee_);
}

// --- sickness and public-holiday work ------------------------------------------------

Task<> EmployeePage::loadCare() {
    // Takes a new number from `careLoads_` and binds this coroutine to it before any request is
    // made. Loads can overlap: `load()` starts one and each care action starts another when it
    // succeeds.
    const Guard alive(this, careLoads_, careLoads_.next());
    co_await bindTo(alive);
    auto cases = api_.request(payPath(QStringLiteral("/sick-cases")));
    auto holidays = api_.request(payPath(QStringLiteral("/holiday-hours")));
    try {
        const Json a = co_await std::move(cases);
        const Json b = co_await std::move(holidays);
        // Both answers cover the whole organization, so they are filtered down to this employee.
        // The ids are compared as JSON values, where the number 7 and the text "7" are different.
        const Json id = json::member(employee_, "id");
        Json mine = Json::array();
        for (const Json& c : a.is_array() ? a : Json::array())
            if (c.is_object() && json::member(c, "employee_id") == id)
                mine.push_back(c);
        // Only holidays for which no day off has been recorded are kept. Once `dayOffGiven()` has
        // saved one, the load that follows drops its card. Sick cases are not filtered this way: a
        // closed case can still have steps to do.
        Json owed = Json::array();
        for (const Json& h : b.is_array() ? b : Json::array())
            if (h.is_object() && json::member(h, "employee_id") == id &&
                json::member(h, "given_on").is_null())
                owed.push_back(h);
        // Both lists are replaced together, after both answers have arrived and without a wait in
        // between. A failure earlier on leaves the old lists and the old cards untouched.
        cases_ = std::move(mine);
        holidayWork_ = std::move(owed);
        showCare();
    } catch (...) {
        // A failed load keeps the lists as they were, without a message.
    }
}

// Builds the care section from `cases_` and `holidayWork_`: the button to report sick or return to
// work, then a card for each open step, then one for each holiday still owed. It starts from an
// empty layout each time, so pointers to its widgets must not be kept. Buttons carry a `careKey`
// instead, by which `enableCare()` finds them.
void EmployeePage::showCare() {
    Ui& ui = *ui_;
    clearLayout(ui.careLayout);
    QWidget* area = ui.careArea;
    const Json* open = nullptr;
    // A case without an end date is the current one, and the first such case decides.
    // `recovered()` searches by the same rule, so the date shown and the case that gets closed are
    // the same.
    for (const Json& c : cases_)
        if (json::member(c, "ends_on").is_null()) {
            open = &c;
            break;
        }
    if (!open) {
        auto* b = makeButton(area, QStringLiteral("reportSick"), "outlined");
        b->setProperty("careKey", QStringLiteral("reportSick"));
        b->setText(l10n::tr("Ziek melden", "Report sick", "الإبلاغ عن مرض"));
        connect(b, &QPushButton::clicked, this, [this] { reportSick(); });
        ui.careLayout->addWidget(b, 0, Qt::AlignLeading);
    } else {
        auto* line = textLabel(area, {}, QStringLiteral("sickSince"));
        line->setText(l10n::tr("Ziek sinds", "Sick since", "مريض منذ") + QLatin1Char(' ') +
                      main::isolateLtr(json::text(*open, "starts_on").left(10)));
        ui.careLayout->addWidget(line);
        auto* b = makeButton(area, QStringLiteral("backAtWork"), "outlined");
        b->setProperty("careKey", QStringLiteral("backAtWork"));
        b->setText(l10n::tr("Weer aan het werk", "Back at work", "العودة إلى العمل"));
        connect(b, &QPushButton::clicked, this, [this] { recovered(); });
        ui.careLayout->addWidget(b, 0, Qt::AlignLeading);
    }
    // The steps carry their title once per language, under the name of that language, so the name
    // serves as the member to read below.
    const QString lang = l10n::currentName();
    for (const Json& c : cases_) {
        const QString caseId = json::display(json::member(c, "id"));
        for (const Json& step : json::list(c, "steps")) {
            // Steps with any value in "done" are finished and get no card.
            if (!json::member(step, "done").is_null())
                continue;
            const QString code = json::text(step, "code");
            auto* card = new Card(area);
            card->setObjectName(QStringLiteral("sickStep"));
            card->setProperty("role", "notice");
            card->setProperty("tone", "amber");
            auto* row = new QHBoxLayout;
            auto* texts = new QVBoxLayout;
            auto* title = textLabel(card, QStringLiteral("strong"), QStringLiteral("sickStepTitle"));
            title->setText(json::text(step, lang.toStdString()));
            alignLeading(title);
            auto* due = textLabel(card, QStringLiteral("muted"), QStringLiteral("sickStepDue"));
            due->setText(
                l10n::tr("Uiterlijk %1", "By %1", "قبل %1").arg(main::isolateLtr(json::text(step, "due"))));
            texts->addWidget(title);
            texts->addWidget(due);
            if (official_sources::hasOfficialSource(code))
                texts->addWidget(official_sources::whereToFindButton(card, code), 0, Qt::AlignLeading);
            row->addLayout(texts, 1);
            auto* done = makeButton(card, QStringLiteral("sickStepDone"), "text");
            done->setText(l10n::tr("Gedaan", "Done", "تم"));
            // Must be spelled exactly as in `stepDone()`, for example "step:12:" followed by the
            // code. With a different spelling the button would stay enabled while its request
            // runs. The case id is part of the key because two cases can have the same step open.
            done->setProperty("careKey", QStringLiteral("step:") + caseId + QLatin1Char(':') + code);
            connect(done, &QPushButton::clicked, this, [this, caseId, code] { stepDone(caseId, code); });
            row->addWidget(done, 0, Qt::AlignVCenter);
            card->layout()->addLayout(row);
            ui.careLayout->addWidget(card);
        }
    }
    for (const Json& h : holidayWork_) {
        auto* card = new Card(area);
        card->setObjectName(QStringLiteral("holidayWork"));
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* title = textLabel(card, QStringLiteral("strong"), QStringLiteral("holidayTitle"));
        title->setText(
            l10n::tr("Gewerkt op feestdag %1", "Worked on public holiday %1", "عمل في عطلة رسمية %1")
                .arg(main::isolateLtr(json::text(h, "holiday_date").left(10))));
        auto* sub = textLabel(card, QStringLiteral("muted"), QStringLiteral("holidayText"));
        sub->setText(l10n::tr("Geef een vrije dag vóór %1; anders betaalt de app 50% extra.",
                              "Give a day off before %1; otherwise the app pays 50% extra.",
                              "امنح يوم راحة قبل %1؛ وإلا يدفع التطبيق 50% إضافية.")
                         .arg(main::isolateLtr(json::text(h, "deadline").left(10))));
        texts->addWidget(title);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        auto* given = makeButton(card, QStringLiteral("dayOffGiven"), "text");
        given->setText(l10n::tr("Vrije dag gegeven", "Day off given", "تم منح يوم الراحة"));
        given->setProperty("careKey", QStringLiteral("dayOff:") + json::text(h, "holiday_date").left(10));
        // The row is copied into the handler. `h` refers to an element of `holidayWork_`, and the
        // next load replaces that list while the button may still exist.
        connect(given, &QPushButton::clicked, this, [this, h] { dayOffGiven(h); });
        row->addWidget(given, 0, Qt::AlignVCenter);
        card->layout()->addLayout(row);
        ui.careLayout->addWidget(card);
    }
    // New buttons start enabled. This disables those whose request is still running, for instance
    // when the language changes in the middle of one.
    enableCare();
}

namespace {
// Pairs of a label in the user's language and the value that is sent as the cause. Like `only()`,
// it is a plain function, so the braced list stays out of the coroutine that uses it.
QList<dialogs::Choice> causeChoices() {
    return {
        {l10n::tr("Ziek", "Ill", "مريض"), QStringLiteral("ILLNESS")},
        {l10n::tr("Ongeval op het werk", "Accident at work", "حادث عمل"), QStringLiteral("WORK_ACCIDENT")},
        {l10n::tr("Geweld tegen de medewerker", "Violence against the employee", "عنف ضد الموظف"),
         QStringLiteral("AGGRESSION")}};
}

// The last day a sick day can be: tomorrow.
QDate lastSickDay() {
    // Worked out afresh at each call, so a page left open past midnight moves along: on 31
    // December it gives 1 January of the next year.
    return QDateTime::currentDateTime().addDays(1).date();
}

QString sickDayLater() {
    return l10n::tr("Kies een dag tot en met morgen.", "Choose a day up to tomorrow.", "اختر يوماً حتى الغد.");
}
} // namespace

Task<> EmployeePage::reportSick() {
    // Asks for the first sick day and the cause, then sends both. Nothing is sent until both are
    // answered, so cancelling either dialog leaves everything as it was. The key tested here is
    // the one `careAction()` records, which stops a second report while the first is being sent.
    if (careRunning_.contains(QStringLiteral("reportSick")))
        co_return;
    const Guard alive(this);
    // Within the employment, up to tomorrow.
    const staff_flows::DayRange days = staff_flows::employmentDays(
        employee_, QDate(2026, 1, 1), lastSickDay(), {}, [] { return sickDayLater(); });
    // An employment that begins after tomorrow has no day to choose yet:
    // says so at once rather than offering a calendar that refuses every day.
    if (const QDate start = staff_flows::employmentStart(employee_);
        start.isValid() && start > lastSickDay()) {
        // With today at 10 March, an employment starting on 12 March ends here with this message,
        // while one starting on 11 March still has one day to choose and goes on to the calendar.
        say(this, [start] {
            return l10n::tr("Het dienstverband begint op %1; ziekte meldt u vanaf die dag.",
                            "The employment starts on %1; sickness can be reported from that day on.",
                            "يبدأ التوظيف في %1؛ يمكن الإبلاغ عن المرض من ذلك اليوم فصاعداً.")
                .arg(main::isolateLtr(staff_flows::isoDay(start)));
        });
        co_return;
    }
    const QString title = l10n::tr("Eerste ziektedag", "First sick day", "أول يوم مرض");
    const auto day = co_await staff::askDay(this, title, days, QDate::currentDate());
    if (!alive.ok() || !day)
        co_return;
    const auto cause = co_await dialogs::choose(this, l10n::tr("Oorzaak", "Cause", "السبب"), {},
                                                causeChoices(), true, QStringLiteral("causeDialog"));
    // Each dialog is a wait during which the page can close, so the guard is tested before
    // anything on it is used. An empty answer means the user cancelled.
    if (!alive.ok() || !cause)
        co_return;
    Json body = Json::object();
    body["employeeId"] = json::member(employee_, "id");
    body["startsOn"] = json::utf8(day->toString(Qt::ISODate));
    body["cause"] = json::utf8(cause->toString());
    const QString path = payPath(QStringLiteral("/sick-cases"));
    const auto run = [this, path, body](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"), body);
        say(this, [] {
            return l10n::tr("Ziekte opgeslagen. Het loon wordt automatisch berekend.",
                            "Sickness saved. Pay is calculated automatically.",
                            "تم حفظ المرض. يُحسب الأجر تلقائيًا.");
        });
        // Loading the lists is part of the action, so the button stays disabled until the section
        // has been rebuilt. Otherwise it could be pressed again in the short time before "Back at
        // work" takes its place.
        co_await loadCare();
    };
    co_await careAction(QStringLiteral("reportSick"), run);
}

Task<> EmployeePage::recovered() {
    // Closes the current sick case with its last sick day. The case id and start date are copied
    // out of `cases_` before the calendar opens, because a load during the wait may replace that
    // list.
    QString caseId;
    QDate sickSince;
    for (const Json& c : cases_)
        if (json::member(c, "ends_on").is_null()) {
            caseId = json::display(json::member(c, "id"));
            sickSince = QDate::fromString(json::text(c, "starts_on").left(10), Qt::ISODate);
            break;
        }
    if (caseId.isEmpty() || careRunning_.contains(QStringLiteral("backAtWork")))
        co_return;
    const Guard alive(this);
    // The last sick day is not before the first one, and lies within the
    // employment, up to tomorrow.
    const QDate first = sickSince.isValid() ? sickSince : QDate(2026, 1, 1);
    // The upper limit is never before the lower one. For a case that starts on 15 March while
    // today is 10 March, tomorrow would be 11 March; `max` raises the limit to 15 March, leaving
    // that single day instead of a reversed range.
    const staff_flows::DayRange days = staff_flows::employmentDays(
        employee_, first, std::max(first, lastSickDay()),
        [first] {
            return l10n::tr("De laatste ziektedag ligt niet vóór de eerste (%1).",
                            "The last sick day cannot be before the first one (%1).",
                            "لا يمكن أن يكون آخر يوم مرض قبل أول يوم (%1).")
                .arg(main::isolateLtr(first.toString(Qt::ISODate)));
        },
        [] { return sickDayLater(); });
    const QString title = l10n::tr("Laatste ziektedag", "Last sick day", "آخر يوم مرض");
    // The proposed day must lie within the range as well. Someone reported sick from tomorrow who
    // recovers today gets tomorrow proposed, not today.
    const auto day = co_await staff::askDay(this, title, days, std::max(first, QDate::currentDate()));
    if (!alive.ok() || !day)
        co_return;
    Json body = Json::object();
    body["lastSickDay"] = json::utf8(day->toString(Qt::ISODate));
    const QString path =
        payPath(QStringLiteral("/sick-cases/") + Api::segment(caseId) + QStringLiteral("/recovered"));
    // A copy for the message, which is a function that can be called after this coroutine has
    // finished.
    const QString last = day->toString(Qt::ISODate);
    const auto run = [this, path, body, last](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"), body);
        say(this, [last] {
            return l10n::tr("Hersteld gemeld; laatste ziektedag %1.", "Recovery saved; last sick day %1.",
                            "تم حفظ التعافي؛ آخر يوم مرض %1.")
                .arg(main::isolateLtr(last));
        });
        co_await loadCare();
    };
    co_await careAction(QStringLiteral("backAtWork"), run);
}

Task<> EmployeePage::stepDone(QString caseId, QString code) {
    // The same key as on the button in `showCare()`. The parameters are taken by value: the load
    // at the end rebuilds the section and removes the button whose handler passed them in. There
    // is no message on success, as the card disappears with that load.
    const QString key = QStringLiteral("step:") + caseId + QLatin1Char(':') + code;
    if (caseId.isEmpty() || code.isEmpty() || careRunning_.contains(key))
        co_return;
    const QString path = payPath(QStringLiteral("/sick-cases/") + Api::segment(caseId) +
                                 QStringLiteral("/steps/") + Api::segment(code));
    const auto run = [this, path](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"));
        co_await loadCare();
    };
    co_await careAction(key, run);
}

Task<> EmployeePage::dayOffGiven(Json row) {
    // The holiday's date identifies the row: a value such as "2026-04-27T00:00:00" is cut to
    // "dayOff:2026-04-27", as on the button. The request names the employee and that same date, so
    // the key and the body speak of the same day.
    const QString key = QStringLiteral("dayOff:") + json::text(row, "holiday_date").left(10);
    if (careRunning_.contains(key))
        co_return;
    Json body = Json::object();
    body["employeeId"] = json::member(employee_, "id");
    body["holidayDate"] = json::utf8(json::text(row, "holiday_date").left(10));
    const QString path = payPath(QStringLiteral("/holiday-time-off"));
    const auto run = [this, path, body](Guard) -> Task<> {
        co_await api_.request(path, QStringLiteral("POST"), body);
        co_await loadCare();
    };
    co_await careAction(key, run);
}

// A request of the care section. Its button is found by `key`: the section
// is built again after a language change or a reload, and the button of a
// request under way stays disabled in every build of it.
template <typename Body> Task<> EmployeePage::careAction(QString key, Body body) {
    ActionUi more;
    // `act()` gets no widgets to disable; this callback does the work through `careRunning_`. Each
    // request has its own key, so a running "reportSick" does not block a step or a day off, and
    // the key is removed again when the request ends.
    more.busy = [this, key](bool on) {
        if (on)
            careRunning_.insert(key);
        else
            careRunning_.remove(key);
        enableCare();
    };
    co_await act(std::move(body), {}, std::move(more));
}

// Sets each button in the care section according to `careRunning_`. Labels and cards have no
// `careKey`, so their property is invalid and they are left alone.
void EmployeePage::enableCare() {
    for (QWidget* button : ui_->careArea->findChildren<QWidget*>())
        if (const QVariant key = button->property("careKey"); key.isValid())
            button->setEnabled(!careRunning_.contains(key.toString()));
}

// --- allowances and travel -------------------------------------------------------------

namespace {
// One line of the extras dialog, carried from loading through editing to saving. `edit` and
// `error` point to widgets of the dialog and are of use only while it is open, which is why the
// typed text is copied into `text` for the save. `stored` tells whether an emptied field has a
// value to clear.
struct ExtraField {
    QString key;  // "ALLOWANCE:<id>" or "TRAVEL:"
    QString kind; // the allowance's kind; empty for travel
    QString name;
    std::optional<long long> stored;
    QString text; // taken from the field when Save is pressed
    QLineEdit* edit = nullptr;
    MessageLine* error = nullptr;
};

// The dialog of the month's extras; gives true for Save. A field whose text
// is not a number is marked and the dialog stays open.
Task<bool> editExtras(QWidget* context, const QString& month, std::vector<ExtraField>& fields) {
    // Builds a label, a field and an error line for each entry, then waits for the dialog. The
    // Save handler refers to `fields` directly, so the vector must not grow, shrink or move until
    // the dialog has finished.
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("extrasDialog"));
    dialog->setMinimumWidth(380);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    auto* title = textLabel(dialog, QStringLiteral("heading"), QStringLiteral("extrasTitle"));
    title->setText(l10n::tr("Extra's", "Extras", "الإضافات") + QLatin1Char(' ') + main::isolateLtr(month));
    dialog->setWindowTitle(title->text());
    outer->addWidget(title);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* layout = new QVBoxLayout(inner);
    for (ExtraField& f : fields) {
        auto* label = textLabel(inner, QStringLiteral("small"));
        // The allowance's name in its own direction, the label on the
        // interface's leading side.
        alignLeading(label);
        const bool travel = f.key.startsWith(QLatin1String("TRAVEL:"));
        label->setText(travel ? l10n::tr("Reiskilometers", "Travel kilometres", "كيلومترات التنقل")
                              : bidi::isolate(f.name) + QStringLiteral(" (") +
                                    (f.kind == QLatin1String("PER_MONTH_AMOUNT")
                                         ? l10n::tr("aantal", "count", "عدد")
                                         : l10n::tr("uren", "hours", "ساعات")) +
                                    QLatin1Char(')'));
        layout->addWidget(label);
        f.edit = new QLineEdit(employee_page::extraFieldText(f.key, f.kind, f.stored), inner);
        f.edit->setObjectName(QStringLiteral("extra_") + f.key);
        f.edit->setLayoutDirection(Qt::LeftToRight);
        f.edit->setInputMethodHints(travel ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
        layout->addWidget(f.edit);
        f.error = new MessageLine(MessageLine::Kind::error, inner);
        f.error->setObjectName(QStringLiteral("extraError_") + f.key);
        layout->addWidget(f.error);
    }
    layout->addStretch(1);
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(l10n::tr("Annuleren", "Cancel", "إلغاء"), QDialogButtonBox::RejectRole);
    // With the action role, a press does not send the button box's `accepted()` signal. The dialog
    // closes only when the click handler below has read all fields and calls `accept()` itself.
    auto* save = buttons->addButton(l10n::tr("Opslaan", "Save", "حفظ"), QDialogButtonBox::ActionRole);
    cancel->setObjectName(QStringLiteral("extrasCancel"));
    save->setObjectName(QStringLiteral("extrasSave"));
    save->setDefault(true);
    save->setProperty("role", "primary");
    // The role is set after the button box has created the button, and Qt does not apply a style
    // sheet again by itself when a dynamic property changes.
    CardButton::repolish(save);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, &fields] {
        bool ok = true;
        QLineEdit* first = nullptr;
        // Goes through all fields without stopping at the first refusal, so the user sees each
        // mistake at once. The first refused field gets the focus, and messages of fields that are
        // right by now are cleared.
        for (ExtraField& f : fields) {
            const bool travel = f.key.startsWith(QLatin1String("TRAVEL:"));
            f.text = f.edit->text();
            const auto v = employee_page::extraQuantity(
                f.text, travel, f.kind == QLatin1String("PER_MONTH_AMOUNT"), f.stored.has_value());
            if (v.refused)
                f.error->setMessage([text = f.text, travel,
                                     perMonth = f.kind == QLatin1String("PER_MONTH_AMOUNT"),
                                     stored = f.stored.has_value()] {
                    return employee_page::extraQuantity(text, travel, perMonth, stored).refusal;
                });
            else
                f.error->clear();
            if (v.refused) {
                ok = false;
                if (!first)
                    first = f.edit;
            }
        }
        if (ok)
            dialog->accept();
        else if (first)
            first->setFocus();
    });
    outer->addWidget(buttons);
    if (!fields.empty())
        fields.front().edit->setFocus();
    // `fields` lives in the caller's frame until the dialog has finished.
    co_return co_await dialogs::run(dialog);
}
} // namespace

Task<> EmployeePage::monthExtras() {
    // Runs in four parts: choose a month, load the allowances with their stored values, edit them
    // in a dialog, and send them. Between the parts the page may have closed or the user
    // cancelled, and either one ends it there.
    const Guard alive(this);
    const QString employee = employeeId();
    if (employee.isEmpty())
        co_return;
    const auto month =
        co_await payroll::pickMonth(this, QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
    if (!alive.ok() || !month)
        co_return;
    // Shared, because loading fills the list, the dialog edits it and saving reads it, each in a
    // coroutine of its own. The shared pointer keeps it alive for as long as one of them holds it.
    auto fields = std::make_shared<std::vector<ExtraField>>();
    const QString allowancesPath = payPath(QStringLiteral("/allowances"));
    const QString inputsPath = payPath(QStringLiteral("/inputs/") + Api::segment(*month));
    const Json id = json::member(employee_, "id");
    const auto loadRun = [this, fields, allowancesPath, inputsPath, id](Guard) -> Task<> {
        const Json allowances = co_await api_.request(allowancesPath);
        const Json inputs = co_await api_.request(inputsPath);
        // The stored values by kind and allowance id, spelled like the keys of the fields:
        // allowance 7 is "ALLOWANCE:7" and travel, which has no id, is "TRAVEL:". If a key occurs
        // twice, the later row wins. A quantity that is no whole number is passed over, and its
        // field then counts as never stored.
        std::map<QString, long long> stored;
        for (const Json& in : inputs.is_array() ? inputs : Json::array()) {
            if (!in.is_object() || json::member(in, "employee_id") != id)
                continue;
            const auto quantity = json::wholeNumber(json::member(in, "quantity"));
            if (!quantity)
                continue;
            stored[json::text(in, "kind") + QLatin1Char(':') +
                   json::display(json::member(in, "allowance_id"))] = *quantity;
        }
        const auto storedOf = [&stored](const QString& key) -> std::optional<long long> {
            const auto it = stored.find(key);
            return it == stored.end() ? std::nullopt : std::optional<long long>(it->second);
        };
        for (const Json& a : allowances.is_array() ? allowances : Json::array()) {
            const Json& active = json::member(a, "active");
            // Only allowances marked active with a true boolean get a field. A stored value of one
            // that is not active is neither shown nor sent, so it is left as it is.
            if (!active.is_boolean() || !active.get<bool>())
                continue;
            ExtraField f;
            f.key = QStringLiteral("ALLOWANCE:") + json::display(json::member(a, "id"));
            f.kind = json::text(a, "kind");
            f.name = json::text(a, "name");
            f.stored = storedOf(f.key);
            fields->push_back(f);
        }
        // Travel comes last and is always there, so the dialog has at least this one field even
        // when there are no allowances. The list is filled only after both answers have arrived,
        // so a failed load leaves it empty.
        ExtraField travel;
        travel.key = QStringLiteral("TRAVEL:");
        travel.stored = storedOf(travel.key);
        fields->push_back(travel);
    };
    // A failed load ends here: opening the dialog anyway would show empty fields for values that
    // do exist.
    if (!co_await act(loadRun, only(ui_->extras)) || !alive.ok())
        co_return;
    const bool save = co_await editExtras(this, *month, *fields);
    if (!alive.ok() || !save)
        co_return;
    // Every field was read and checked when Save was pressed; the requests go
    // one after the other in field order and stop at the first failure.
    const QString putPath = payPath(QStringLiteral("/inputs"));
    const auto saveRun = [this, fields, putPath, id, month = *month](Guard) -> Task<> {
        for (const ExtraField& f : *fields) {
            const bool travel = f.key.startsWith(QLatin1String("TRAVEL:"));
            // Reads the text saved by the dialog with the same arguments as there. The field
            // pointers are not used, since the dialog has finished by now.
            const auto v = employee_page::extraQuantity(
                f.text, travel, f.kind == QLatin1String("PER_MONTH_AMOUNT"), f.stored.has_value());
            if (v.refused)
                throw Failure(v.refusal);
            // Skips a field that is empty and never had a value. Any field with a number is sent,
            // also when it was not changed.
            if (!v.send)
                continue;
            Json body = Json::object();
            body["employeeId"] = id;
            body["month"] = json::utf8(month);
            // The key is split at its first colon: "ALLOWANCE:7" gives the kind "ALLOWANCE" and
            // the allowance id "7". "TRAVEL:" leaves nothing after the colon, and the body then
            // has no allowance id.
            body["kind"] = json::utf8(f.key.section(QLatin1Char(':'), 0, 0));
            body["quantity"] = v.quantity;
            const QString allowance = f.key.section(QLatin1Char(':'), 1);
            if (!allowance.isEmpty())
                body["allowanceId"] = json::utf8(allowance);
            // One request for each field, so those answered before a failure stay saved. Pressing
            // Save again after reopening the dialog sends the whole list anew.
            co_await api_.request(putPath, QStringLiteral("PUT"), body);
        }
        say(this, l10n::tr("Opgeslagen", "Saved", "تم الحفظ"));
    };
    co_await act(saveRun, only(ui_->extras));
}

} // namespace kwantel
