/*
 * Runs a three-step form that adds an employee: the identity document, the BSN with the home
 * address, and the work. Input handlers store what was entered and call render(), which derives
 * visibility, messages and the button's state from that data; canNext() decides whether a step is
 * complete. The agreement and the minimum wage load beside the form, with tickets that let a newer
 * request replace an older one. Saving waits for a minimum look-up under way, checks the form
 * again and then sends the parts in order. What was accepted is remembered per part, so a retry
 * after a failure resumes where the last attempt stopped.
 */
#include "staff/employee_simple.h"

#include "core/address_field.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/date_field.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/numbers.h"
#include "core/widgets.h"
#include "payroll/hirers.h"
#include "payroll/sector_agreement.h"
#include "platform/platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// The bars, the step widgets and the headings in render() are indexed by step_ below this count.
// Another step needs its own widget, heading and case in canNext().
constexpr int kWizardSteps = 3;
// The width and quality asked of the image picker. The bytes it returns serve unchanged as the
// preview, the scan upload and the identity copy.
constexpr int kIdPhotoWidth = 2200;
constexpr int kIdPhotoQuality = 85;
// A week holds no more hours than this.
constexpr double kHoursInAWeek = 168;
// Years of earlier experience a person can have had.
constexpr double kMostPriorYears = 60;

// Keeps ASCII digits and drops the rest, so "1112.22.333" becomes "111222333". Letters vanish
// without a trace here, which is why bsnRefusal() also looks at the text as typed.
QString wizardDigits(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// An invalid date gives an empty string, because that is what QDate returns for one.
QString wizardIso(const QDate& day) {
    return day.toString(Qt::ISODate).left(10);
}

// What the hours, wage and prior-years fields take.
numbers::Rules wizardWageRules() {
    numbers::Rules r;
    r.amount = true;
    r.zero = false;
    r.step = 0.01;
    return r;
}
// render() words the field's refusal by these rules and wizardPriorYears() decides by them whether
// the step is complete, so the message and the disabled button agree.
numbers::Rules wizardPriorRules() {
    numbers::Rules r;
    r.whole = true;
    r.most = kMostPriorYears;
    return r;
}

// A function rather than a fixed text: it is handed on as the refusal itself and worded when the
// message is made, in the language of that moment.
QString wizardBsnNotValid() {
    return l10n::tr("Dit BSN is niet geldig", "This BSN is not valid", "رقم BSN هذا غير صالح");
}

// The service's refusals of a BSN, worded for its field; nothing for
// another code.
std::function<QString()> wizardBsnRefusal(const QString& code) {
    // The answer is a function for the same reason as above: the page keeps it after the failed
    // request, and the language may change while the message stands.
    if (code == QLatin1String("BSN_EXISTS"))
        return [] {
            return l10n::tr("Er is al een medewerker met dit BSN.",
                            "An employee with this BSN is already registered.",
                            "يوجد بالفعل موظف مسجّل برقم BSN هذا.");
        };
    if (code == QLatin1String("INVALID_BSN"))
        return wizardBsnNotValid;
    // An empty function, which callers test as a condition to tell a refused BSN from another
    // failure.
    return nullptr;
}

// The years typed in the prior-years field: 0 for an empty field, nothing
// for one that does not read.
std::optional<std::int64_t> wizardPriorYears(const QString& text) {
    // An empty field is a valid answer of no earlier years and does not hold up the step.
    if (text.trimmed().isEmpty())
        return 0;
    // Text the rules refuse gives no value. canNext() takes that as incomplete when the years are
    // asked for, while loadMinimum() counts it as 0.
    const numbers::Reading r = numbers::read(text, wizardPriorRules());
    return r.ok() ? r.number->scaled(0) : std::nullopt;
}
} // namespace

// The eleven test: the first eight digits weigh 9 down to 2, the ninth is subtracted, and the
// result must divide by 11. For 111222333 that is 9+8+7+12+10+8+9+6 = 69, minus 3 = 66, which
// passes; ending in 4 gives 65, which fails.
bool employee_simple::validBsn(const QString& text) {
    const QString digits = wizardDigits(text);
    // Must come before the sum, which reads nine positions without checking the length again.
    if (digits.size() != 9)
        return false;
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digits[i].digitValue() * (9 - i);
    sum -= digits[8].digitValue();
    return sum % 11 == 0;
}

// Cents as an amount with a decimal point, in whole-number arithmetic so that nothing is rounded:
// 1505 gives "15.05" and -5 gives "-0.05".
QString employee_simple::wageText(std::int64_t cents) {
    // The sign is taken off first, since -5 / 100 is 0 and would lose it.
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const std::int64_t abs = cents < 0 ? -cents : cents;
    // The cents are padded to two digits; without that 1505 would read "15.5", which is another
    // wage.
    return sign + QString::number(abs / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(abs % 100, 2, 10, QLatin1Char('0'));
}

// Shared by the scan and the identity copies. The path, bytes and name are taken by value, so the
// coroutine holds its own while the request runs; the Api is a reference and must outlive the
// call.
Task<Json> employee_simple::uploadBytes(Api& api, QString path, QByteArray bytes, QString fileName) {
    MultipartForm form;
    form.addFile(QStringLiteral("file"), fileName, bytes, QStringLiteral("application/octet-stream"));
    const RawResponse r = co_await api.sendForm(path, form);
    // Tested before the general failure below, which also covers 422 and would hide the advice to
    // type the details by hand.
    if (r.status == 422)
        throw Failure(Failure::Wording([] {
            return l10n::tr("De foto kon niet worden gelezen. Vul de gegevens zelf in.",
                            "The photo could not be read. Type the details yourself.",
                            "تعذّرت قراءة الصورة. أدخل البيانات بنفسك.");
        }));
    // An answer that was too large counts as a failure even when its status is below 400.
    if (r.status >= 400 || r.tooLarge) {
        // Copied out because the wording can be made after this coroutine, and `r` with it, has
        // ended.
        const int status = r.status;
        throw Failure(Failure::Wording([status] {
            return l10n::tr("Uploaden mislukt (", "Upload failed (", "فشل الرفع (") +
                   QString::number(status) + QLatin1Char(')');
        }));
    }
    // Both uses must answer with a JSON object. The identity copies go through this check too,
    // although send() does nothing with their answer.
    Json answer = co_await Api::parseAnswer(r.body);
    if (!answer.is_object())
        throw json::formatError();
    co_return answer;
}

// Plain pointers to widgets and layouts that their Qt parents own; the struct deletes none of
// them. The constructor sets them, except `hirer`.
struct SimpleAddEmployeePage::Ui {
    QList<QFrame*> bars;
    QLabel* heading = nullptr;
    MessageLine* savedNote = nullptr;
    // In step order: step_ is the index, and applyCao() uses index 2 as the parent of the hirer
    // picker.
    QList<QWidget*> steps;
    // Step 1.
    QLabel* photoIntro = nullptr;
    QPushButton* frontTile = nullptr;
    QPushButton* backTile = nullptr;
    QProgressBar* scanBar = nullptr;
    QLabel* scanNote = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* name = nullptr;
    QLabel* birthLabel = nullptr;
    DateField* birth = nullptr;
    QLabel* expiry = nullptr;
    // Step 2.
    QLabel* bsnLabel = nullptr;
    QLineEdit* bsn = nullptr;
    QLabel* bsnHelp = nullptr;
    MessageLine* bsnError = nullptr;
    AddressField* home = nullptr;
    // Step 3.
    AddressField* workplace = nullptr;
    SectorAgreementCard* agreement = nullptr;
    QWidget* caoRetryBox = nullptr;
    MessageLine* caoJobsError = nullptr;
    QPushButton* caoRetry = nullptr;
    // Holds the place above the job list for the picker, which may be added long after the rest of
    // the step.
    QVBoxLayout* hirerSlot = nullptr;
    // Null until an agreement for an agency has arrived, so each use must test it.
    HirerPicker* hirer = nullptr;
    QLabel* jobLabel = nullptr;
    QComboBox* job = nullptr;
    QLabel* priorLabel = nullptr;
    QLineEdit* prior = nullptr;
    MessageLine* priorError = nullptr;
    QLabel* priorHelp = nullptr;
    QLabel* firstDayLabel = nullptr;
    DateField* firstDay = nullptr;
    QRadioButton* fixed = nullptr;
    QRadioButton* onCall = nullptr;
    QLabel* hoursLabel = nullptr;
    QLineEdit* hours = nullptr;
    MessageLine* hoursError = nullptr;
    Card* minimumCard = nullptr;
    QLabel* minimumText = nullptr;
    QLabel* minimumHelp = nullptr;
    QCheckBox* payMore = nullptr;
    QLabel* wageLabel = nullptr;
    QLineEdit* wage = nullptr;
    MessageLine* wageError = nullptr;
    QPushButton* action = nullptr;
};

namespace {
QLabel* wizardFieldLabel(QWidget* parent, const QString& objectName) {
    return textLabel(parent, {}, objectName);
}
// Fields for numbers are pinned left to right, so they do not mirror when the interface is in
// Arabic.
QLineEdit* wizardField(QWidget* parent, const QString& objectName, bool leftToRight) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    if (leftToRight)
        field->setLayoutDirection(Qt::LeftToRight);
    return field;
}
} // namespace

// Builds the widgets of the three steps at once; render() then shows the one for step_. Moving
// back and forth therefore keeps what was typed.
SimpleAddEmployeePage::SimpleAddEmployeePage(Api& api, QString organizationId, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      firstDay_(QDate::currentDate()), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("addEmployeePage"));
    setBackStep([this] { return stepBack(); });
    // What was typed and not yet saved: closing asks first.
    setHoldsInput([this] { return !createdId_ && holdsTypedText(this); });
    Ui& ui = *ui_;
    auto* col = column(560);
    col->addWidget(loadingBar());
    auto* barsRow = new QHBoxLayout;
    barsRow->setSpacing(6);
    for (int i = 0; i < kWizardSteps; ++i) {
        auto* bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("wizardBar%1").arg(i));
        bar->setProperty("role", "stepBar");
        bar->setFixedHeight(6);
        ui.bars.append(bar);
        barsRow->addWidget(bar, 1);
    }
    col->addLayout(barsRow);
    ui.heading = textLabel(this, QStringLiteral("title"), QStringLiteral("wizardHeading"));
    col->addWidget(ui.heading);
    // Once the employee exists, its own details are no longer sent from here.
    ui.savedNote = new MessageLine(MessageLine::Kind::info, this);
    ui.savedNote->setObjectName(QStringLiteral("wizardSavedNote"));
    col->addWidget(ui.savedNote);

    // Step 1: the identity document.
    auto* one = new QWidget(this);
    auto* l1 = new QVBoxLayout(one);
    l1->setContentsMargins(0, 0, 0, 0);
    ui.photoIntro = textLabel(one, QStringLiteral("muted"), QStringLiteral("photoIntro"));
    l1->addWidget(ui.photoIntro);
    auto* tiles = new QHBoxLayout;
    const auto tile = [one](const QString& objectName) {
        auto* b = new QPushButton(one);
        b->setObjectName(objectName);
        b->setProperty("role", "outlined");
        b->setMinimumHeight(120);
        b->setIconSize(QSize(200, 110));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    ui.frontTile = tile(QStringLiteral("idFront"));
    ui.backTile = tile(QStringLiteral("idBack"));
    connect(ui.frontTile, &QPushButton::clicked, this, [this] { photo(true); });
    connect(ui.backTile, &QPushButton::clicked, this, [this] { photo(false); });
    tiles->addWidget(ui.frontTile, 1);
    tiles->addWidget(ui.backTile, 1);
    l1->addLayout(tiles);
    // Qualified because the page's own loadingBar(), used above for the top of the column, would
    // hide the free function of that name.
    ui.scanBar = kwantel::loadingBar(one, QStringLiteral("scanBar"));
    ui.scanBar->hide();
    l1->addWidget(ui.scanBar);
    ui.scanNote = textLabel(one, QStringLiteral("small"), QStringLiteral("scanNote"));
    l1->addWidget(ui.scanNote);
    ui.nameLabel = wizardFieldLabel(one, QStringLiteral("nameLabel"));
    ui.name = wizardField(one, QStringLiteral("employeeName"), false);
    ui.nameLabel->setBuddy(ui.name);
    // The name stays as typed ("Sanne de Vries"): it goes onto payslips and
    // contracts, and Dutch names carry words in small letters.
    connect(ui.name, &QLineEdit::textChanged, this, [this] { render(); });
    // Qt sends textEdited for the user's typing but not for setText(), so a name filled in by a
    // scan does not count as typed. applyScan() needs that difference to know what it may replace.
    connect(ui.name, &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
    l1->addWidget(ui.nameLabel);
    l1->addWidget(ui.name);
    ui.birthLabel = wizardFieldLabel(one, QStringLiteral("birthLabel"));
    ui.birth = new DateField(QStringLiteral("birthDate"), one);
    // A birth date lies in the past; the range ends today (set when shown).
    ui.birth->setRange(QDate(1940, 1, 1), QDate::currentDate());
    ui.birth->setCalendarStart(QDate(2000, 1, 1));
    ui.birth->setRangeMessages(
        [] {
            return l10n::tr("Kies een geboortedatum vanaf 1940-01-01.",
                            "Choose a birth date from 1940-01-01.", "اختر تاريخ ميلاد ابتداءً من 1940-01-01.");
        },
        [] {
            return l10n::tr("Een geboortedatum ligt niet in de toekomst.",
                            "A birth date cannot be in the future.",
                            "لا يمكن أن يكون تاريخ الميلاد في المستقبل.");
        });
    ui.birthLabel->setBuddy(ui.birth->edit());
    connect(ui.birth, &DateField::dateChosen, this, [this](const QDate& day) { takeBirthDate(day); });
    // Keeps the stored date and the button in step with the field while it is edited. The minimum
    // look-up is left to dateChosen, through takeBirthDate().
    connect(ui.birth, &DateField::edited, this, [this] {
        birthTyped_ = true;
        birthDate_ = ui_->birth->date();
        render();
    });
    l1->addWidget(ui.birthLabel);
    l1->addWidget(ui.birth);
    ui.expiry = textLabel(one, {}, QStringLiteral("idExpiry"));
    l1->addWidget(ui.expiry);
    ui.steps.append(one);
    col->addWidget(one);

    // Step 2: the citizen service number and the home address.
    auto* two = new QWidget(this);
    auto* l2 = new QVBoxLayout(two);
    l2->setContentsMargins(0, 0, 0, 0);
    ui.bsnLabel = wizardFieldLabel(two, QStringLiteral("bsnLabel"));
    // "BSN (…)" starts with Latin letters: it still stands on the
    // interface's leading side.
    alignLeading(ui.bsnLabel);
    ui.bsn = wizardField(two, QStringLiteral("bsn"), true);
    // The sensitive-data hint asks the input method not to keep the number in its dictionary, and
    // the third one asks it to offer no predictions.
    ui.bsn->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    ui.bsnLabel->setBuddy(ui.bsn);
    connect(ui.bsn, &QLineEdit::textChanged, this, [this] { render(); });
    ui.bsnHelp = textLabel(two, QStringLiteral("small"), QStringLiteral("bsnHelp"));
    ui.bsnError = new MessageLine(MessageLine::Kind::error, two);
    ui.bsnError->setObjectName(QStringLiteral("bsnError"));
    l2->addWidget(ui.bsnLabel);
    l2->addWidget(ui.bsn);
    l2->addWidget(ui.bsnHelp);
    l2->addWidget(ui.bsnError);
    ui.home =
        new AddressField(api_.network(), l10n::tr("Woonadres", "Home address", "عنوان السكن"), std::nullopt,
                         whileAlive(this,
                                    [this](const std::optional<QString>& v) {
                                        // A report without an address clears the earlier one, and
                                        // step 2 is then incomplete until the field reports an
                                        // address again.
                                        homeAddress_ = v;
                                        render();
                                    }),
                         two);
    ui.home->setObjectName(QStringLiteral("homeAddress"));
    l2->addWidget(ui.home);
    ui.steps.append(two);
    col->addWidget(two);

    // Step 3: the work.
    auto* three = new QWidget(this);
    auto* l3 = new QVBoxLayout(three);
    l3->setContentsMargins(0, 0, 0, 0);
    ui.workplace = new AddressField(api_.network(),
                                    l10n::tr("Uw bedrijfsadres (werkplek)",
                                             "Your business address (workplace)", "عنوان عملك (مكان العمل)"),
                                    std::nullopt,
                                    whileAlive(this,
                                               [this](const std::optional<QString>& v) {
                                                   // Counts only while needsWorkplace_ is set;
                                                   // canNext() and send() pass it over otherwise.
                                                   workAddress_ = v;
                                                   render();
                                               }),
                                    three);
    ui.workplace->setObjectName(QStringLiteral("workAddress"));
    l3->addWidget(ui.workplace);
    ui.agreement = new SectorAgreementCard(api_, organizationId_,
                                           whileAlive(this, [this] { agreementChanged(); }), true, three);
    l3->addWidget(ui.agreement);
    // The compact card hides itself once the agreement is confirmed: a job
    // list that failed to arrive after a change is offered again here.
    ui.caoRetryBox = new QWidget(three);
    ui.caoRetryBox->setObjectName(QStringLiteral("caoJobsFailed"));
    auto* retryColumn = new QVBoxLayout(ui.caoRetryBox);
    retryColumn->setContentsMargins(0, 0, 0, 0);
    ui.caoJobsError = new MessageLine(MessageLine::Kind::error, ui.caoRetryBox);
    ui.caoJobsError->setObjectName(QStringLiteral("caoJobsError"));
    retryColumn->addWidget(ui.caoJobsError);
    ui.caoRetry = new QPushButton(ui.caoRetryBox);
    ui.caoRetry->setObjectName(QStringLiteral("caoJobsRetry"));
    connect(ui.caoRetry, &QPushButton::clicked, this,
            [this] { start([this](Guard) -> Task<> { co_await loadCao(); }, {ui_->caoRetry}); });
    retryColumn->addWidget(ui.caoRetry, 0, Qt::AlignLeading);
    ui.caoRetryBox->hide();
    l3->addWidget(ui.caoRetryBox);
    ui.hirerSlot = new QVBoxLayout;
    ui.hirerSlot->setContentsMargins(0, 0, 0, 0);
    l3->addLayout(ui.hirerSlot);
    ui.jobLabel = wizardFieldLabel(three, QStringLiteral("jobLabel"));
    ui.job = new QComboBox(three);
    ui.job->setObjectName(QStringLiteral("job"));
    ui.jobLabel->setBuddy(ui.job);
    // `activated` comes from a choice by the user and not from setCurrentIndex(), so the selection
    // that render() sets does not start a look-up.
    connect(ui.job, &QComboBox::activated, this,
            [this](int row) { chooseJob(ui_->job->itemData(row).toString()); });
    l3->addWidget(ui.jobLabel);
    l3->addWidget(ui.job);
    ui.priorLabel = wizardFieldLabel(three, QStringLiteral("priorLabel"));
    ui.prior = wizardField(three, QStringLiteral("priorYears"), true);
    ui.prior->setInputMethodHints(Qt::ImhDigitsOnly);
    ui.priorLabel->setBuddy(ui.prior);
    // Each edit starts a look-up of its own, since these years can change the minimum. Typing "12"
    // asks for 1 and then for 12, and the ticket in loadMinimum() lets the second one stand.
    connect(ui.prior, &QLineEdit::textEdited, this, [this] {
        render();
        loadMinimum();
    });
    ui.priorError = new MessageLine(MessageLine::Kind::error, three);
    ui.priorError->setObjectName(QStringLiteral("priorYearsError"));
    ui.priorHelp = textLabel(three, QStringLiteral("small"), QStringLiteral("priorHelp"));
    l3->addWidget(ui.priorLabel);
    l3->addWidget(ui.prior);
    l3->addWidget(ui.priorError);
    l3->addWidget(ui.priorHelp);
    ui.firstDayLabel = wizardFieldLabel(three, QStringLiteral("firstDayLabel"));
    ui.firstDay = new DateField(QStringLiteral("firstDay"), three);
    ui.firstDay->setRange(QDate(2026, 1, 1), QDate(2035, 12, 31));
    ui.firstDay->setRequired(true);
    // Set before the signals below are connected, because their handlers call render(), which uses
    // widgets that are not made yet.
    ui.firstDay->setDate(firstDay_);
    ui.firstDayLabel->setBuddy(ui.firstDay->edit());
    connect(ui.firstDay, &DateField::dateChosen, this, [this](const QDate& day) { setFirstDay(day); });
    connect(ui.firstDay, &DateField::edited, this, [this] { render(); });
    l3->addWidget(ui.firstDayLabel);
    l3->addWidget(ui.firstDay);
    auto* kinds = new QHBoxLayout;
    auto* kindGroup = new QButtonGroup(three);
    ui.fixed = new QRadioButton(three);
    ui.fixed->setObjectName(QStringLiteral("fixedHours"));
    ui.onCall = new QRadioButton(three);
    ui.onCall->setObjectName(QStringLiteral("onCall"));
    kindGroup->addButton(ui.fixed);
    kindGroup->addButton(ui.onCall);
    // Also checked before its signal is connected, for the same reason as the first day. The check
    // therefore does not write employmentType_, which keeps its initial value.
    ui.fixed->setChecked(true);
    // The two buttons exclude each other, so the toggle of this one covers both: on gives
    // PART_TIME, off gives ZERO_HOURS.
    connect(ui.fixed, &QRadioButton::toggled, this, [this](bool on) {
        employmentType_ = on ? QStringLiteral("PART_TIME") : QStringLiteral("ZERO_HOURS");
        render();
    });
    kinds->addWidget(ui.fixed);
    kinds->addWidget(ui.onCall);
    kinds->addStretch(1);
    l3->addLayout(kinds);
    ui.hoursLabel = wizardFieldLabel(three, QStringLiteral("hoursLabel"));
    ui.hours = wizardField(three, QStringLiteral("weeklyHours"), true);
    ui.hours->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui.hoursLabel->setBuddy(ui.hours);
    connect(ui.hours, &QLineEdit::textChanged, this, [this] { render(); });
    ui.hoursError = new MessageLine(MessageLine::Kind::error, three);
    ui.hoursError->setObjectName(QStringLiteral("weeklyHoursError"));
    l3->addWidget(ui.hoursLabel);
    l3->addWidget(ui.hours);
    l3->addWidget(ui.hoursError);
    ui.minimumCard = new Card(three);
    ui.minimumCard->setObjectName(QStringLiteral("minimumCard"));
    ui.minimumText = textLabel(ui.minimumCard, QStringLiteral("noticeTitle"), QStringLiteral("minimumText"));
    ui.minimumHelp = textLabel(ui.minimumCard, QStringLiteral("small"), QStringLiteral("minimumHelp"));
    ui.minimumCard->layout()->addWidget(ui.minimumText);
    ui.minimumCard->layout()->addWidget(ui.minimumHelp);
    l3->addWidget(ui.minimumCard);
    ui.payMore = new QCheckBox(three);
    ui.payMore->setObjectName(QStringLiteral("payMore"));
    connect(ui.payMore, &QCheckBox::toggled, this, [this] { render(); });
    l3->addWidget(ui.payMore);
    ui.wageLabel = wizardFieldLabel(three, QStringLiteral("wageLabel"));
    ui.wage = wizardField(three, QStringLiteral("hourlyWage"), true);
    ui.wage->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui.wageLabel->setBuddy(ui.wage);
    connect(ui.wage, &QLineEdit::textChanged, this, [this] { render(); });
    ui.wageError = new MessageLine(MessageLine::Kind::error, three);
    ui.wageError->setObjectName(QStringLiteral("hourlyWageError"));
    l3->addWidget(ui.wageLabel);
    l3->addWidget(ui.wage);
    l3->addWidget(ui.wageError);
    ui.steps.append(three);
    col->addWidget(three);

    errorLine()->setObjectName(QStringLiteral("wizardError"));
    col->addWidget(errorLine());
    ui.action = primaryButton(this, QStringLiteral("wizardAction"));
    ui.action->setMinimumHeight(48);
    connect(ui.action, &QPushButton::clicked, this, [this] {
        // One button serves the whole form; render() chooses its label by this same comparison.
        if (step_ < kWizardSteps - 1)
            next();
        else
            save();
    });
    col->addWidget(ui.action);
    col->addStretch(1);
    // Comes last, when the widgets exist: render() and retext() use them without testing for null,
    // apart from the hirer picker.
    ready();
}

SimpleAddEmployeePage::~SimpleAddEmployeePage() {
    // A save that waits for the minimum ends (abandoned) instead of waiting on.
    minimumSettled_.complete(false);
}

// `below` brings its own leading slash, as in "/settings".
QString SimpleAddEmployeePage::staffPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff") + below;
}

QString SimpleAddEmployeePage::payPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/payroll") + below;
}

// The field for earlier years belongs to a chosen job under an agreement that counts them. For an
// agency the years come from the hirer picker instead. render() and canNext() both ask here, so a
// hidden field cannot hold up the step.
bool SimpleAddEmployeePage::priorAsked() const {
    return !agency() && json::flag(cao_, "priorExperience") && caoJob_.has_value();
}

// Only a boolean true makes it an agency; a value of another type counts as no.
bool SimpleAddEmployeePage::agency() const {
    const Json& a = json::member(cao_, "agency");
    return a.is_boolean() && a.get<bool>();
}

// The wage card, the check of a typed wage and the saved wage read the minimum through this
// method, so none of them uses an amount found for earlier input.
std::optional<std::int64_t> SimpleAddEmployeePage::minimum() const {
    // A look-up under way counts as no minimum yet.
    return minimumPending_ ? std::nullopt : minimumCents_;
}

// --- loads ---------------------------------------------------------------------------

Task<> SimpleAddEmployeePage::load(Guard) {
    // Side by side; a failed status or settings load leaves its default.
    auto status = api_.request(staffPath(QStringLiteral("/identity-scan/status")));
    auto settings = api_.request(staffPath(QStringLiteral("/settings")));
    // Not awaited: the agreement has its own ticket and error handling, and a slow one does not
    // delay the two answers below.
    loadCao();
    try {
        const Json s = co_await std::move(status);
        // Unless the service says a plain true, a photo is kept as the identity copy but not sent
        // to be read.
        const Json& enabled = json::member(s, "enabled");
        scanEnabled_ = enabled.is_boolean() && enabled.get<bool>();
    } catch (const Abandoned&) {
        // Passed on instead of being treated as a failed load, since the page may be gone and
        // render() below would still use it.
        throw;
    } catch (const std::exception&) {
    }
    try {
        const Json s = co_await std::move(settings);
        // Null means that no work address is recorded yet, so step 3 asks for one and send() saves
        // it before the employee.
        needsWorkplace_ = json::member(s, "work_address").is_null();
    } catch (const Abandoned&) {
        throw;
    } catch (const std::exception&) {
    }
    render();
}

void SimpleAddEmployeePage::agreementChanged() {
    // The overview shows the agreement too: it reloads however this page goes.
    setOutcome(false);
    // The jobs of the old agreement no longer count: the step is incomplete
    // until the new agreement's jobs have arrived.
    caoPending_ = true;
    // Takes away the offer to retry, if an earlier load had failed, while the new one runs.
    caoFailed_ = false;
    render();
    loadCao();
}

Task<> SimpleAddEmployeePage::loadCao() {
    // The first load, a change of agreement and a retry can overlap. With the ticket only the
    // newest one applies, so a late answer cannot bring back the jobs of the previous agreement.
    const int ticket = caoLoads_.next();
    const Guard alive(this, caoLoads_, ticket);
    co_await bindTo(alive);
    Json cao;
    try {
        cao = co_await api_.request(payPath(QStringLiteral("/cao")));
    } catch (const Abandoned&) {
        co_return;
    } catch (...) {
        // Nothing changes; after a change of agreement the step stays
        // incomplete, says why and offers to try again.
        caoFailed_ = caoPending_;
        render();
        co_return;
    }
    // Both flags are lowered before applyCao(), whose render() reads them to enable the step and
    // hide the retry box.
    caoPending_ = false;
    caoFailed_ = false;
    // An answer that is not an object is treated as an empty agreement, without jobs and without
    // an agency.
    applyCao(cao.is_object() ? cao : Json::object());
    // The minimum depends on the agreement as well, so the one found under the previous agreement
    // is looked up again.
    co_await loadMinimum();
}

// Puts a newly loaded agreement into the form: the chosen job stays if the new list has it,
// on-call work gives way where it is not allowed, and an agency gets its hirer picker.
void SimpleAddEmployeePage::applyCao(const Json& cao) {
    Ui& ui = *ui_;
    cao_ = cao;
    const Json& jobs = json::member(cao_, "jobs");
    jobs_ = jobs.is_array() ? jobs : Json::array();
    bool known = false;
    for (const Json& j : jobs_)
        known = known || (caoJob_ && json::text(j, "name") == *caoJob_);
    // A job that the new agreement does not list may not be sent, so the user has to choose again.
    if (!known)
        caoJob_.reset();
    // Goes through the radio button: its toggle sets employmentType_ to PART_TIME, so the button
    // and the stored value cannot differ.
    if (json::flag(cao_, "noZeroHours") && employmentType_ == QLatin1String("ZERO_HOURS"))
        ui.fixed->setChecked(true);
    // Made once, for the first agency agreement; afterwards render() shows or hides it as the
    // agreement changes.
    if (agency() && !ui.hirer) {
        const Json& options = json::member(cao_, "hirerOptions");
        ui.hirer = new HirerPicker(api_, organizationId_, options.is_array() ? options : Json::array(),
                                   Json::object(),
                                   whileAlive(this,
                                              [this](const Json& choice) {
                                                  // The hirer's choice carries the job, the earlier
                                                  // years and the hirer's agreement, which all go into
                                                  // the look-up.
                                                  hirer_ = choice;
                                                  loadMinimum();
                                                  render();
                                              }),
                                   ui.steps[2]);
        ui.hirer->setObjectName(QStringLiteral("hirerPicker"));
        ui.hirerSlot->addWidget(ui.hirer);
    }
    retext(); // the job list in the current language
    // Needed after retext(), which empties and refills the job list and so loses the selection;
    // render() restores it from caoJob_.
    render();
}

// Asks the service for the lowest hourly wage for the present job, birth date, first day and
// earlier years. It runs after each change of one of these, and save() waits for it through
// minimumLookedUp().
Task<> SimpleAddEmployeePage::loadMinimum() {
    // The birth date is a required part of the query, so nothing is asked before one is known.
    if (!birthDate_)
        co_return;
    const bool isAgency = agency();
    // For an agency the job and the years come from the hirer picker; otherwise they come from
    // this page's own fields. Years that do not read count as 0 here.
    const QString job = isAgency ? json::text(hirer_, "caoJob") : caoJob_.value_or(QString());
    const long long prior =
        isAgency ? json::integer(hirer_, "prior", 0) : wizardPriorYears(ui_->prior->text()).value_or(0);
    // The first working day goes in twice, as `on` and as `start`, because the wage is the one
    // that holds on the day the work begins.
    QString query = QStringLiteral("?job=") + Api::queryValue(job) + QStringLiteral("&birthDate=") +
                    wizardIso(*birthDate_) + QStringLiteral("&skilled=true&on=") + wizardIso(firstDay_) +
                    QStringLiteral("&start=") + wizardIso(firstDay_) + QStringLiteral("&prior=") +
                    QString::number(prior);
    if (isAgency) {
        // The variant belongs to the hirer's agreement and is sent only together with it.
        const QString hirerCao = json::text(hirer_, "hirerCao");
        if (!hirerCao.isEmpty()) {
            query += QStringLiteral("&hirerCao=") + Api::queryValue(hirerCao);
            const QString variant = json::text(hirer_, "hirerVariant");
            if (!variant.isEmpty())
                query += QStringLiteral("&hirerVariant=") + Api::queryValue(variant);
        }
    }
    // Only the newest look-up applies; an older answer is dropped.
    const int ticket = minimumLoads_.next();
    const Guard alive(this, minimumLoads_, ticket);
    co_await bindTo(alive);
    // From here minimum() gives nothing, so the render() below shows the look-up instead of an
    // amount for earlier input.
    minimumPending_ = true;
    render();
    try {
        const Json answer = co_await api_.request(payPath(QStringLiteral("/cao/minimum")) + query);
        minimumCents_ = json::optInteger(answer, "minimumCents");
    } catch (const Abandoned&) {
        co_return;
    } catch (const std::exception&) {
        // A failed look-up is no minimum: the one of earlier inputs does not
        // hold for these, and is never saved as the wage.
        minimumCents_.reset();
    }
    // A newer look-up has taken over. minimumPending_ stays set for it, and that one lowers the
    // flag and wakes a waiting save.
    if (!alive.ok())
        co_return;
    // Lowered before the waiters are woken, because minimumLookedUp() tests this flag again and
    // would otherwise go on waiting.
    minimumPending_ = false;
    render();
    // A save that waited for this look-up goes on.
    minimumSettled_.complete(true);
    // The completed one is spent; a fresh one stands ready for whoever waits for the next look-up.
    minimumSettled_ = {};
}

Task<> SimpleAddEmployeePage::minimumLookedUp() {
    // A newer look-up may start while one is awaited: wait for the last.
    while (minimumPending_) {
        // A copy is awaited because loadMinimum() replaces the member directly after completing
        // it.
        const Completer<bool> settled = minimumSettled_;
        co_await settled;
    }
}

// --- steps ---------------------------------------------------------------------------

std::optional<std::int64_t> SimpleAddEmployeePage::weeklyMinutes() const {
    // On-call work has 0 minutes, which is a value; a field that does not read gives no value.
    // canNext() depends on the difference. For fixed hours, "32" becomes 1920.
    if (employmentType_ == QLatin1String("ZERO_HOURS"))
        return 0;
    return numbers::minutes(ui_->hours->text(), numbers::hours(kHoursInAWeek)).minutes;
}

// The wage typed when paying more than the minimum: nothing, with the reason
// in `refusal`, when it does not read or lies under the minimum shown.
std::optional<numbers::Number> SimpleAddEmployeePage::typedWage(QString* refusal) const {
    const QString typed = ui_->wage->text();
    const numbers::Reading r = numbers::read(typed, wizardWageRules());
    // An empty field gives no wage and no reason: the button stays disabled, but an untouched
    // field shows no error.
    if (!r.ok()) {
        if (refusal && !typed.trimmed().isEmpty())
            *refusal = r.message;
        return std::nullopt;
    }
    // While no minimum is known, a wage that reads is accepted. save() waits for the look-up and
    // then runs canNext() again, so the comparison is made once the amount is there.
    const std::optional<std::int64_t> known = minimum();
    // Both sides are in cents: with a minimum of 1471, a typed 14.50 is 1450 and is refused, while
    // 14.71 passes. A number that does not fit counts as 0 and so falls below a positive minimum.
    if (known && r.number->scaled(2).value_or(0) < *known) {
        if (refusal)
            *refusal = l10n::tr("Minstens %1: het minimum voor deze functie en leeftijd.",
                                "At least %1: the minimum for this job and age.",
                                "على الأقل %1: الحد الأدنى لهذه الوظيفة والعمر.")
                           .arg(main::isolateLtr(payroll::euroCents(*known)));
        return std::nullopt;
    }
    return r.number;
}

std::function<QString()> SimpleAddEmployeePage::bsnRefusal() const {
    // Why "Next" stays disabled: a number the service refused, one that
    // fails the test, letters, or more digits than a BSN has. Eight digits
    // may still be being typed.
    const QString typed = ui_->bsn->text();
    // The tests on length and on the refused number use the digits alone; the text itself is
    // needed for the test on signs.
    const QString digits = wizardDigits(typed);
    static const QRegularExpression bsnSigns(QStringLiteral("^[0-9 .\\-]*$"));
    // Compared by digits, so adding spaces or dots does not lift the service's refusal, but
    // changing a digit does.
    if (refusedBsn_ && digits == *refusedBsn_)
        return bsnServiceRefusal_;
    if (digits.size() == 9 && !employee_simple::validBsn(digits))
        return wizardBsnNotValid;
    // Catches what dropping the letters would hide: "111222333x" holds nine digits that pass the
    // eleven test and is still refused here.
    if (!bsnSigns.match(typed).hasMatch() || digits.size() > 9)
        return [] {
            return l10n::tr("Een BSN bestaat uit 9 cijfers.", "A BSN consists of 9 digits.",
                            "يتكون رقم BSN من 9 أرقام.");
        };
    return nullptr;
}

// The one test of whether the present step is complete. render() enables the button by it, next()
// and save() check it before acting, and save() checks it again after waiting for the minimum.
bool SimpleAddEmployeePage::canNext() const {
    const Ui& ui = *ui_;
    switch (step_) {
    case 0:
        // The front of the document is required and the back is not. The name must have two
        // characters once the spaces around it are gone.
        return front_.has_value() && ui.name->text().trimmed().size() >= 2 && birthDate_.has_value();
    // Both tests are needed: bsnRefusal() says nothing about eight digits, which may still be
    // being typed, but validBsn() does not accept them.
    case 1:
        // A refused BSN is never sent as the digits it holds.
        return !bsnRefusal() && employee_simple::validBsn(ui.bsn->text()) && homeAddress_.has_value();
    default: {
        // The jobs of a changed agreement have not arrived yet, so a job chosen now could belong
        // to the old one.
        if (caoPending_)
            return false;
        // An agency needs a hirer choice that the picker calls complete. Otherwise a job must be
        // chosen, unless the agreement lists none.
        if (agency()) {
            const Json& complete = json::member(hirer_, "complete");
            if (!(complete.is_boolean() && complete.get<bool>()))
                return false;
        } else if (!jobs_.empty() && !caoJob_) {
            return false;
        }
        // Looks at the field and not at firstDay_, which still holds the last valid day when the
        // field has been emptied.
        if (!ui.firstDay->date())
            return false;
        // Tests whether there is a value, not whether it is above zero, so the 0 of on-call work
        // passes.
        if (!weeklyMinutes())
            return false;
        if (needsWorkplace_ && !workAddress_)
            return false;
        // A wage accepted earlier can fail here later, when a new job or birth date has raised the
        // minimum.
        if (ui.payMore->isChecked() && !typedWage(nullptr))
            return false;
        if (priorAsked() && !wizardPriorYears(ui.prior->text()))
            return false;
        return true;
    }
    }
}

void SimpleAddEmployeePage::next() {
    // Keeps step_ within the last index, which the step widgets and headings are read with, and
    // holds the step while a request runs.
    if (!canNext() || busy() || step_ >= kWizardSteps - 1)
        return;
    ++step_;
    clearError();
    render();
    ui_->steps[step_]->setFocus();
}

bool SimpleAddEmployeePage::stepBack() {
    // From the first step the page closes; once it created the employee its
    // outcome says so, and the overview reloads.
    if (step_ == 0)
        return false;
    // While a request runs the step stays where it is. The result is still true, so the page does
    // not close as it does from the first step.
    if (!busy()) {
        --step_;
        clearError();
        render();
    }
    return true;
}

// The date passes through the field and is read back from it, so what is stored is what the field
// holds.
void SimpleAddEmployeePage::setBirthDate(const QDate& day) {
    ui_->birth->setDate(day);
    takeBirthDate(ui_->birth->date().value_or(QDate()));
}

// Marks the date as the user's own, so a later scan asks before replacing it. An invalid day
// clears the stored date and makes step 1 incomplete.
void SimpleAddEmployeePage::takeBirthDate(const QDate& day) {
    birthTyped_ = true;
    birthDate_ = day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    render();
    loadMinimum();
}

void SimpleAddEmployeePage::setFirstDay(const QDate& day) {
    // When the field itself reported the day it already holds it, and setting it again is skipped.
    if (ui_->firstDay->date() != day)
        ui_->firstDay->setDate(day);
    // Keeps the last valid day for the look-up; the emptied field still blocks saving, through
    // canNext().
    if (!day.isValid())
        return;
    firstDay_ = day;
    render();
    loadMinimum();
}

// The Dutch name is the key of a job in whatever language the list is shown: it is compared with
// the agreement, sent in the look-up and saved in the profile.
void SimpleAddEmployeePage::chooseJob(const QString& dutchName) {
    caoJob_ = dutchName.isEmpty() ? std::nullopt : std::optional<QString>(dutchName);
    render();
    loadMinimum();
}

void SimpleAddEmployeePage::showPhoto(bool front) {
    QPushButton* tile = front ? ui_->frontTile : ui_->backTile;
    const std::optional<QByteArray>& bytes = front ? front_ : back_;
    QPixmap picture;
    if (bytes)
        picture.loadFromData(*bytes, "JPEG");
    // Covers both no photo yet and bytes that do not load as a JPEG; the tile then shows the
    // camera.
    if (picture.isNull()) {
        tile->setIcon(icons::icon(QStringLiteral("camera"), icons::kBrand, 28));
        tile->setIconSize(QSize(28, 28));
    } else {
        // A small copy for the tile, with its proportions kept: 2200 by 1100 becomes 200 by 100.
        // The full picture stays in front_ or back_ for the upload.
        tile->setIcon(QIcon(picture.scaled(QSize(200, 110), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        tile->setIconSize(QSize(200, 110));
    }
}

// Picks a photo and stores it as an identity copy. A front photo also goes to the scan, if that is
// enabled, so that its name and birth date can fill the form. The back is stored without being
// read.
Task<> SimpleAddEmployeePage::photo(bool front) {
    // Once the employee exists, a copy the service has accepted is part of
    // its record and stays as it is.
    if (busy() || (createdId_ && (front ? frontSent_ : backSent_)))
        co_return;
    std::optional<QByteArray> bytes;
    try {
        // In memory only: the picture of an identity document never goes to disk.
        bytes = co_await platform::registry().imagePicker().pickImageBytes(
            platform::ImagePicker::Source::gallery, kIdPhotoWidth, kIdPhotoQuality);
    } catch (const Abandoned&) {
        co_return; // the page went while the picker showed
    } catch (const std::exception& e) {
        showError(printedError(e));
        co_return;
    }
    // Without bytes the photo picked earlier stays in place.
    if (!bytes)
        co_return;
    (front ? front_ : back_) = *bytes;
    clearError();
    showPhoto(front);
    render();
    // Once the employee exists, a new photo is only the identity copy still
    // to be sent: nothing is read from it into the saved details.
    if (!front || !scanEnabled_ || createdId_)
        co_return;
    const QString path = staffPath(QStringLiteral("/identity-scan"));
    const QByteArray picture = *bytes;
    ActionUi more;
    // A flag of its own for the scan, so render() shows the scan bar during this upload and not
    // during a save. It also disables the tiles and the button.
    more.busy = [this](bool on) {
        scanning_ = on;
        render();
    };
    // Filled by the task below through a reference. That is sound because act() is awaited here,
    // so this variable outlives the task.
    std::optional<Json> scanned;
    const auto run = [this, path, picture, &scanned](Guard) -> Task<> {
        scanned = co_await employee_simple::uploadBytes(api_, path, picture, QStringLiteral("id.jpg"));
    };
    const QList<QPointer<QWidget>> disable{ui_->frontTile, ui_->backTile};
    // When the upload fails, `scanned` stays empty and no field changes. The photo was stored
    // before and still counts for step 1, so the details can be typed by hand.
    co_await act(run, disable, std::move(more));
    if (scanned)
        co_await applyScan(std::move(*scanned));
}

// Merges what was read from the photo into the form. Untyped fields are filled at once, typed ones
// that differ are put to the user in one question, and the minimum is looked up at the end.
Task<> SimpleAddEmployeePage::applyScan(Json scan) {
    Ui& ui = *ui_;
    // What the scan read: the name, and the birth date as "YYYY-MM-DD" (empty
    // when it does not name a day).
    const Json& nameRead = json::member(scan, "fullName");
    const std::optional<QString> name =
        nameRead.is_string() ? std::optional<QString>(json::asText(nameRead).trimmed()) : std::nullopt;
    const Json& birthRead = json::member(scan, "birthDate");
    // There are three cases: no value leaves the field as it is, an empty text clears a date that
    // was not typed, and a day fills the field.
    std::optional<QString> birth;
    if (birthRead.is_string()) {
        const std::optional<QDate> day = dates::readDate(json::asText(birthRead).left(10));
        birth = day ? wizardIso(*day) : QString();
    }
    const Json& expiry = json::member(scan, "expiryDate");
    // The expiry date is for display: render() shows it and marks one that has passed, and
    // canNext() does not look at it.
    if (expiry.is_string())
        expiryDate_ = dates::readDate(json::asText(expiry).left(10));
    const Json& acceptable = json::member(scan, "acceptableForEmployerVerification");
    // Only an explicit false warns; a missing verdict says nothing. The photo stays, and the
    // message does not hold up the step.
    if (acceptable.is_boolean() && !acceptable.get<bool>())
        showError([] {
            return l10n::tr(
                "Dit lijkt geen paspoort, identiteitskaart of verblijfsdocument. Een rijbewijs is "
                "niet genoeg voor werk.",
                "This does not look like a passport, ID card or residence document. A driving "
                "licence is not enough for work.",
                "لا يبدو هذا جواز سفر أو بطاقة هوية أو وثيقة إقامة. رخصة القيادة لا تكفي للعمل.");
        });

    // The flag is cleared so that the next scan may replace this name without a question.
    const auto takeName = [this](const QString& text) {
        ui_->name->setText(text);
        nameTyped_ = false;
    };
    // A scanned day outside the field's range stands in the field with the
    // field's message, and is no birth date.
    const auto takeBirth = [this](const QString& iso) {
        const std::optional<QDate> day = dates::readDate(iso);
        ui_->birth->setDate(day.value_or(QDate()));
        birthDate_ = day ? ui_->birth->check() : std::nullopt;
        birthTyped_ = false;
    };
    // What the user typed is replaced only when they say so; an empty field,
    // or what an earlier scan put there, takes what this one read at once.
    const QString typedName = ui.name->text().trimmed();
    // A name that was typed and then emptied is not worth keeping, so the scan may fill the field.
    const bool keepName = nameTyped_ && !typedName.isEmpty();
    // Asks only about a real difference. With "Anna" typed, a scan of "Anna Bakker" asks, while
    // "Anna" or an empty reading leaves the field alone without a question.
    const bool askName = keepName && name && !name->isEmpty() && *name != typedName;
    if (name && !keepName)
        takeName(*name);
    const QString typedBirth = ui.birth->edit()->text().trimmed();
    const bool keepBirth = birthTyped_ && !typedBirth.isEmpty();
    // Compared as days and not as text, so another way of writing the same date raises no
    // question.
    const bool askBirth =
        keepBirth && birth && !birth->isEmpty() && dates::readDate(typedBirth) != dates::readDate(*birth);
    if (birth && !keepBirth)
        takeBirth(*birth);
    render();

    if (askName || askBirth) {
        // The Unicode isolates keep a name from changing the order of the words around it, as a
        // Latin name inside an Arabic sentence otherwise could.
        const QString isolate = QStringLiteral("\u2068%1\u2069");
        QStringList lines{l10n::tr("Op de foto staat iets anders dan u hebt ingevuld.",
                                   "The photo reads differently from what you typed.",
                                   "تختلف قراءة الصورة عمّا أدخلته.")};
        if (askName)
            lines << l10n::tr("Naam: %1 (u vulde %2 in)", "Name: %1 (you typed %2)", "الاسم: %1 (أدخلت %2)")
                         .arg(isolate.arg(bidi::oneLine(*name)), isolate.arg(bidi::oneLine(typedName)));
        if (askBirth)
            lines << l10n::tr("Geboortedatum: %1 (u vulde %2 in)", "Birth date: %1 (you typed %2)",
                              "تاريخ الميلاد: %1 (أدخلت %2)")
                         .arg(main::isolateLtr(*birth), main::isolateLtr(bidi::oneLine(typedBirth)));
        const QString title = l10n::tr("Gegevens van de foto gebruiken?", "Use the details from the photo?",
                                       "استخدام البيانات من الصورة؟");
        const QString text = lines.join(QLatin1Char('\n'));
        // Keeping what was typed is the default: Enter or Esc replaces nothing.
        const QList<dialogs::Choice> choices{
            {l10n::tr("Foto gebruiken", "Use the photo", "استخدام الصورة"), QStringLiteral("photo"), false},
            {l10n::tr("Mijn invoer houden", "Keep what I typed", "الإبقاء على ما أدخلته"),
             QStringLiteral("typed"), true}};
        const std::optional<QVariant> answer =
            co_await dialogs::choose(this, title, text, choices, true, QStringLiteral("scanReplaceDialog"));
        // Nothing of the form changed meanwhile (the question is modal), but
        // a record created since is never edited here.
        if (answer && answer->toString() == QLatin1String("photo") && !createdId_) {
            // Each field is taken only if it was part of the question; the other was already
            // settled above.
            if (askName)
                takeName(*name);
            if (askBirth)
                takeBirth(*birth);
            render();
        }
    }
    // Looked up once, after the birth date is settled. takeBirth() does not start a look-up
    // itself, unlike takeBirthDate().
    co_await loadMinimum();
}

// --- save ----------------------------------------------------------------------------

Json SimpleAddEmployeePage::employeeBody() const {
    const Ui& ui = *ui_;
    const bool isAgency = agency();
    // The title comes from the hirer's choice or from the chosen job, if the agreement still lists
    // it. Without either, a general word in the interface language is sent, so the title is not
    // left empty.
    QString jobTitle;
    if (isAgency)
        jobTitle = json::text(hirer_, "caoJob");
    else if (caoJob_)
        for (const Json& j : jobs_)
            if (json::text(j, "name") == *caoJob_)
                jobTitle = *caoJob_;
    if (jobTitle.isEmpty())
        jobTitle = l10n::tr("Medewerker", "Employee", "موظف");
    Json body = Json::object();
    body["fullName"] = json::utf8(ui.name->text().trimmed());
    body["homeAddress"] = json::utf8(homeAddress_.value_or(QString()));
    body["jobTitle"] = json::utf8(jobTitle);
    body["employmentType"] = json::utf8(employmentType_);
    body["termType"] = "INDEFINITE";
    // The day in the field goes first; firstDay_ stands in if the field holds none.
    body["startOn"] = json::utf8(wizardIso(ui.firstDay->date().value_or(firstDay_)));
    body["birthDate"] = json::utf8(birthDate_ ? wizardIso(*birthDate_) : QString());
    body["weeklyMinutes"] = weeklyMinutes().value_or(0);
    // The wage is sent in one of three ways: the amount typed, the minimum that was looked up, or
    // a mode without an amount.
    if (ui.payMore->isChecked()) {
        // The wage as read, with a decimal point ("15,5" as 15.5,
        // "1.250,50" as 1250.50).
        body["hourlyWage"] = json::utf8(typedWage(nullptr).value_or(numbers::Number{}).plain());
    } else if (const std::optional<std::int64_t> known = minimum()) {
        // The minimum is in cents and the service gets it as text: 1471 goes out as "14.71".
        body["hourlyWage"] = json::utf8(employee_simple::wageText(*known));
    } else {
        // Reached when no minimum is known, for example after a failed look-up. No amount is sent,
        // so an outdated one cannot end up in the record.
        body["wageMode"] = "STATUTORY_MINIMUM";
    }
    return body;
}

// Wraps send() with what it needs around it: the typed first day is taken over, the minimum is
// awaited, failures are worded, and a refused BSN leads back to its step.
Task<> SimpleAddEmployeePage::save() {
    if (busy() || !canNext())
        co_return;
    // A first day typed and not yet confirmed (Save clicked straight from the
    // field) is taken now, so that the minimum is looked up for it.
    if (const std::optional<QDate> day = ui_->firstDay->date(); day && *day != firstDay_) {
        ui_->firstDay->setDate(*day);
        setFirstDay(*day);
    }
    const auto run = [this](Guard) -> Task<> {
        // The wage saved is the minimum for what the form holds: a look-up
        // under way is waited for, and the form is read once it has ended
        // (and only when it is still complete: a typed wage may now lie
        // under the minimum, and says so on its field).
        co_await minimumLookedUp();
        if (!canNext())
            co_return;
        co_await send();
    };
    const QList<QPointer<QWidget>> disable{ui_->action};
    ActionUi more;
    // A failure after the employee was created says that it exists, so that
    // nobody adds the same person again; a refused BSN says why, on its field too.
    more.message = [this](const std::exception& e) {
        // Null for failures that do not come from the service's answer, such as an unreadable one;
        // these keep their general wording.
        const auto* refused = dynamic_cast<const ApiError*>(&e);
        const auto bsn = refused ? wizardBsnRefusal(refused->code()) : nullptr;
        QString text = bsn ? bsn() : printedError(e);
        if (createdId_)
            text += QLatin1Char('\n') +
                    l10n::tr("De medewerker is al aangemaakt; sla opnieuw op om de rest te versturen.",
                             "The employee has been created; save again to send the rest.",
                             "تم إنشاء الموظف؛ احفظ مرة أخرى لإرسال الباقي.");
        return text;
    };
    // Shows afterwards whether this attempt was the one refused. canNext() does not let the same
    // refused number through again, so a new refusal changes the value.
    const std::optional<QString> refusedBefore = refusedBsn_;
    co_await act(run, disable, std::move(more));
    // The service refused the BSN: back to its field, which says why.
    if (refusedBsn_ && refusedBsn_ != refusedBefore) {
        // Index 1 is the step with the BSN. Its field can still be changed there, also when the
        // employee already exists, because it is locked only once taxSent_ is set.
        step_ = 1;
        render();
        ui_->bsn->setFocus();
        co_return;
    }
    render();
}

// Sends the parts one after another: the workplace, the employee, the profile, the tax data, the
// front and the back. The employee comes before the last four because their paths need its id, and
// a failure stops the parts after it.
Task<> SimpleAddEmployeePage::send() {
    const Ui& ui = *ui_;
    const bool isAgency = agency();
    // Everything the steps send, read from the form before the first await.
    std::optional<Json> workplace;
    if (needsWorkplace_)
        workplace = Json{{"workAddress", json::utf8(workAddress_.value_or(QString()))}};
    const Json employee = employeeBody();
    std::optional<Json> profile;
    if (isAgency) {
        // A value that is missing or not text goes out as null, so the profile keeps the same set
        // of keys.
        const auto take = [this](const char* key) {
            const Json& v = json::member(hirer_, key);
            return v.is_string() ? v : Json();
        };
        profile = Json{{"caoJob", take("caoJob")},
                       {"skilled", true},
                       {"residence", "NL"},
                       {"priorExperienceYears", json::integer(hirer_, "prior", 0)},
                       {"hirerName", take("hirerName")},
                       {"hirerCao", take("hirerCao")},
                       {"hirerVariant", take("hirerVariant")}};
    } else if (caoJob_) {
        profile = Json{{"caoJob", json::utf8(*caoJob_)},
                       {"skilled", true},
                       {"residence", "NL"},
                       {"priorExperienceYears", wizardPriorYears(ui.prior->text()).value_or(0)}};
    }
    // The BSN goes only into this request body: never logged, never kept elsewhere.
    const QString bsn = wizardDigits(ui.bsn->text());
    // The day of the tax credit form is the first working day, with the same fallback as the
    // employee's start.
    const Json tax{{"bsn", json::utf8(bsn)},
                   {"applyTaxCredit", true},
                   {"taxCreditFormOn", json::utf8(wizardIso(ui.firstDay->date().value_or(firstDay_)))}};
    const QByteArray front = front_.value_or(QByteArray());
    const std::optional<QByteArray> back = back_;

    // The overview reloads however and whenever this page goes from now on,
    // also when it goes before the creation's answer has come.
    const Change change = changing();
    // A retry after a failure goes on from the failed step: a step whose
    // request already succeeded with the same content is not sent again,
    // and the employee is never created twice.
    if (workplace && workplaceSent_ != workplace) {
        co_await api_.request(staffPath(QStringLiteral("/settings")), QStringLiteral("POST"), *workplace);
        // Noted after the request has succeeded, here and in the parts below. If it fails, the
        // exception skips this line and a retry sends the part again.
        workplaceSent_ = workplace;
    }
    if (!createdId_) {
        const Json created =
            co_await api_.request(staffPath(QStringLiteral("/employees")), QStringLiteral("POST"), employee);
        const QString id = json::display(json::member(created, "id"));
        if (id.isEmpty())
            throw json::formatError();
        // From here a retry continues with this employee, and the next render() locks the details
        // that were part of its record.
        createdId_ = id;
    }
    const QString employeePath = QStringLiteral("/employees/") + Api::segment(*createdId_);
    // Compared by content, so a profile that changed since the last attempt is sent again and an
    // equal one is not.
    if (profile && profileSent_ != profile) {
        co_await api_.request(payPath(employeePath + QStringLiteral("/profile")), QStringLiteral("POST"),
                              *profile);
        profileSent_ = profile;
    }
    if (taxSent_ != tax) {
        try {
            co_await api_.request(payPath(employeePath), QStringLiteral("PUT"), tax);
        } catch (const ApiError& e) {
            // The service refused the BSN itself (another employee has it, or
            // it is not valid): its field says so until it is changed.
            if (const auto refusal = wizardBsnRefusal(e.code())) {
                // Keeps the digits as sent with the reason, for bsnRefusal() to show on the field
                // and save() to notice the refusal.
                refusedBsn_ = bsn;
                bsnServiceRefusal_ = refusal;
            }
            // Passed on after being noted: the copies must not be sent in this attempt, and save()
            // words the message.
            throw;
        }
        taxSent_ = tax;
    }
    const QString copy = staffPath(employeePath + QStringLiteral("/identity-copy?side="));
    // Compares the bytes, so another photo picked after a failed upload is the one that goes out.
    if (frontSent_ != front) {
        co_await employee_simple::uploadBytes(api_, copy + QStringLiteral("FRONT"), front,
                                              QStringLiteral("id-front.jpg"));
        frontSent_ = front;
    }
    // The back is optional; without one this part is skipped and the save still completes.
    if (back && backSent_ != back) {
        co_await employee_simple::uploadBytes(api_, copy + QStringLiteral("BACK"), *back,
                                              QStringLiteral("id-back.jpg"));
        backSent_ = back;
    }
    // Reached only when each part that was needed has been accepted; until then the page stays
    // open for a retry.
    close(true);
}

// --- texts and state -----------------------------------------------------------------

void SimpleAddEmployeePage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Medewerker toevoegen", "Add employee", "إضافة موظف"));
    ui.photoIntro->setText(l10n::tr("Maak een duidelijke foto van het paspoort, de identiteitskaart of het "
                                    "verblijfsdocument.",
                                    "Take a clear photo of the passport, ID card or residence document.",
                                    "التقط صورة واضحة لجواز السفر أو بطاقة الهوية أو وثيقة الإقامة."));
    ui.frontTile->setText(l10n::tr("Voorkant", "Front", "الوجه الأمامي"));
    ui.backTile->setText(l10n::tr("Achterkant (optioneel)", "Back (optional)", "الوجه الخلفي (اختياري)"));
    ui.scanNote->setText(l10n::tr(
        "De AI leest alleen naam, geboortedatum en vervaldatum. De AI-dienst bewaart de foto niet; de kopie "
        "blijft in uw loonadministratie, zoals de wet vraagt.",
        "The AI reads only name, birth date and expiry date. The photo is not kept by the AI service; the "
        "copy "
        "stays in your payroll records, as the law requires.",
        "يقرأ الذكاء الاصطناعي الاسم وتاريخ الميلاد وتاريخ الانتهاء فقط. لا تحتفظ خدمة الذكاء الاصطناعي "
        "بالصورة؛ تبقى النسخة في سجلات الرواتب لديك كما يقتضي القانون."));
    ui.home->setLabel(l10n::tr("Woonadres", "Home address", "عنوان السكن"));
    ui.workplace->setLabel(l10n::tr("Uw bedrijfsadres (werkplek)", "Your business address (workplace)",
                                    "عنوان عملك (مكان العمل)"));
    ui.nameLabel->setText(l10n::tr("Volledige naam", "Full name", "الاسم الكامل"));
    ui.name->setAccessibleName(ui.nameLabel->text());
    ui.birthLabel->setText(l10n::tr("Geboortedatum", "Birth date", "تاريخ الميلاد"));
    ui.birth->edit()->setAccessibleName(ui.birthLabel->text());
    ui.firstDayLabel->setText(l10n::tr("Eerste werkdag", "First working day", "أول يوم عمل"));
    ui.firstDay->edit()->setAccessibleName(ui.firstDayLabel->text());
    // The Arabic text begins with a right-to-left mark, because the Latin "BSN" in front would
    // otherwise make the line read left to right.
    ui.bsnLabel->setText(l10n::tr("BSN (burgerservicenummer)", "BSN (citizen service number)",
                                  "\u200FBSN (رقم الخدمة المدنية)"));
    ui.bsn->setAccessibleName(ui.bsnLabel->text());
    ui.bsnHelp->setText(l10n::tr("Op de achterkant van de identiteitskaart of in het paspoort.",
                                 "On the back of the ID card or in the passport.",
                                 "على ظهر بطاقة الهوية أو في جواز السفر."));
    ui.jobLabel->setText(l10n::tr("Functie", "Job", "الوظيفة"));
    ui.job->setPlaceholderText(ui.jobLabel->text());
    // Built anew because the shown names follow the language. The Dutch name goes along as the
    // item's data, so the chosen job can be found again.
    ui.job->clear();
    for (const Json& j : jobs_) {
        const QString dutch = json::text(j, "name");
        // A job without an English or Arabic name falls back to its Dutch one.
        const QString shown = l10n::tr(dutch, json::text(j, "en", dutch), json::text(j, "ar", dutch));
        ui.job->addItem(bidi::oneLine(shown), dutch);
    }
    ui.priorLabel->setText(l10n::tr("Jaren ervaring in dit werk bij eerdere werkgevers",
                                    "Years of experience in this work with earlier employers",
                                    "سنوات الخبرة في هذا العمل لدى أصحاب عمل سابقين"));
    ui.prior->setAccessibleName(ui.priorLabel->text());
    ui.priorHelp->setText(l10n::tr("De cao telt deze jaren mee voor het minimumloon.",
                                   "The agreement counts these years for the minimum wage.",
                                   "تحتسب الاتفاقية هذه السنوات للحد الأدنى للأجر."));
    ui.fixed->setText(l10n::tr("Vaste uren", "Fixed hours", "ساعات ثابتة"));
    ui.onCall->setText(l10n::tr("Oproepbasis", "On call", "عند الطلب"));
    ui.hoursLabel->setText(l10n::tr("Uren per week", "Hours per week", "ساعات في الأسبوع"));
    ui.hours->setAccessibleName(ui.hoursLabel->text());
    ui.minimumHelp->setText(
        l10n::tr("Het minimum voor deze functie en leeftijd; de app gebruikt het automatisch.",
                 "The minimum for this job and age; the app uses it automatically.",
                 "الحد الأدنى لهذه الوظيفة والعمر؛ يستخدمه التطبيق تلقائياً."));
    ui.caoRetry->setText(l10n::tr("Opnieuw proberen", "Try again", "حاول مرة أخرى"));
    ui.payMore->setText(l10n::tr("Ik betaal meer dan het minimum", "I pay more than the minimum",
                                 "أدفع أكثر من الحد الأدنى"));
    ui.wageLabel->setText(l10n::tr("Uurloon (€)", "Hourly wage (€)", "الأجر بالساعة (€)"));
    ui.wage->setAccessibleName(ui.wageLabel->text());
    showPhoto(true);
    showPhoto(false);
}

// Brings the widgets in line with the stored state and may run as often as needed. It is called
// from the fields' own change signals, so it must not set the text of those fields, or it would
// call itself again.
void SimpleAddEmployeePage::render() {
    Ui& ui = *ui_;
    const bool working = busy();
    for (int i = 0; i < kWizardSteps; ++i) {
        const bool filled = i <= step_;
        // The style is worked out again only when the bar changes, since this method runs on each
        // keystroke.
        if (ui.bars[i]->property("filled") != QVariant(filled)) {
            ui.bars[i]->setProperty("filled", filled);
            CardButton::repolish(ui.bars[i]);
        }
        ui.steps[i]->setVisible(i == step_);
    }
    // Held as texts in three languages and worded when called below, so one static table serves
    // after a change of language too.
    static const l10n::Text headings[kWizardSteps] = {
        {"Identiteitsbewijs", "Identity document", "وثيقة الهوية"},
        {"BSN en adres", "BSN and address", "\u200FBSN والعنوان"},
        {"Het werk", "The work", "العمل"},
    };
    ui.heading->setText(headings[step_]());
    setBackEnabled(!working);

    // Once the employee exists, the details of its record are not sent again:
    // they show as they were saved. The employee's page does not change them
    // either; of what this form sends, it takes only the BSN (under its
    // payroll taxes).
    const bool created = createdId_.has_value();
    if (created)
        ui.savedNote->setMessage([] {
            return l10n::tr("De medewerker is opgeslagen. Naam, datums, adres, uren en loon blijven zoals ze "
                            "zijn opgeslagen; ook de pagina van de medewerker wijzigt ze niet. Het BSN kunt "
                            "u later ook op de pagina van de medewerker invullen, onder Loonheffingen.",
                            "The employee has been saved. The name, dates, address, hours and wage stay as "
                            "saved; the employee's page does not change them either. The BSN can also be "
                            "filled in later on the employee's page, under Payroll taxes.",
                            "تم حفظ الموظف. يبقى الاسم والتواريخ والعنوان والساعات والأجر كما حُفظت؛ ولا "
                            "تغيّرها صفحة الموظف أيضاً. يمكن أيضاً إدخال رقم BSN لاحقاً في صفحة الموظف، "
                            "تحت ضرائب الرواتب.");
        });
    else
        ui.savedNote->clear();
    ui.name->setReadOnly(created);
    // A copy the service has accepted stays as it is.
    ui.frontTile->setEnabled(!working && !scanning_ && !(created && frontSent_));
    ui.backTile->setEnabled(!working && !scanning_ && !(created && backSent_));
    // The picker can be null when the agreement has not been an agency's, hence the test in the
    // loop.
    for (QWidget* w : std::initializer_list<QWidget*>{ui.birth, ui.home, ui.job, ui.firstDay, ui.fixed,
                                                      ui.onCall, ui.payMore, ui.hirer})
        if (w)
            w->setEnabled(!created);
    for (QLineEdit* field : {ui.hours, ui.wage, ui.prior})
        field->setReadOnly(created);

    // Step 1.
    ui.scanNote->setVisible(scanEnabled_);
    ui.scanBar->setVisible(scanning_);
    ui.expiry->setVisible(expiryDate_.has_value());
    if (expiryDate_) {
        ui.expiry->setText(l10n::tr("Geldig tot", "Valid until", "صالح حتى") + QLatin1Char(' ') +
                           main::isolateLtr(wizardIso(*expiryDate_)));
        // A document whose last day is today is already marked, as the comparison includes the day
        // itself.
        const bool expired = *expiryDate_ <= QDate::currentDate();
        if (ui.expiry->property("role") != QVariant(expired ? QStringLiteral("error") : QString())) {
            ui.expiry->setProperty("role", expired ? QStringLiteral("error") : QString());
            CardButton::repolish(ui.expiry);
        }
    }

    // Step 2.
    if (const auto refusal = bsnRefusal())
        ui.bsnError->setMessage(refusal);
    else
        ui.bsnError->clear();
    // Once the service has taken the tax data, the BSN is as saved.
    ui.bsn->setReadOnly(taxSent_.has_value());

    // Step 3.
    const bool isAgency = agency();
    ui.workplace->setVisible(needsWorkplace_);
    if (ui.hirer)
        ui.hirer->setVisible(isAgency);
    // Without a list of jobs there is nothing to choose, and for an agency the job is part of the
    // hirer picker.
    const bool jobs = !isAgency && !jobs_.empty();
    ui.jobLabel->setVisible(jobs);
    ui.job->setVisible(jobs);
    // Index -1 selects nothing and lets the placeholder show. The search goes by the Dutch name
    // stored with each item.
    ui.job->setCurrentIndex(caoJob_ ? ui.job->findData(*caoJob_) : -1);
    const bool prior = priorAsked();
    ui.priorLabel->setVisible(prior);
    ui.prior->setVisible(prior);
    ui.priorHelp->setVisible(prior);
    // A refusal stands on its own field as soon as something is typed there.
    const auto refuse = [](MessageLine* line, QLineEdit* field, const numbers::Reading& reading) {
        // Asks whether the field itself is hidden, as the hours are for on-call work, and not
        // whether step 3 is the one on screen. A hidden or empty field shows no refusal.
        if (!field->isVisibleTo(field->parentWidget()) || field->text().trimmed().isEmpty() || reading.ok())
            line->clear();
        else
            line->setMessage(reading.message);
    };
    refuse(ui.priorError, ui.prior, numbers::read(ui.prior->text(), wizardPriorRules()));
    ui.onCall->setVisible(!json::flag(cao_, "noZeroHours"));
    const bool fixedHours = employmentType_ == QLatin1String("PART_TIME");
    ui.hoursLabel->setVisible(fixedHours);
    ui.hours->setVisible(fixedHours);
    refuse(ui.hoursError, ui.hours,
           numbers::minutes(ui.hours->text(), numbers::hours(kHoursInAWeek)).reading);
    // The job list of a changed agreement that did not arrive is offered again.
    ui.caoRetryBox->setVisible(caoPending_ && caoFailed_);
    if (caoFailed_)
        ui.caoJobsError->setMessage([] {
            return l10n::tr("De functies van de nieuwe cao konden niet worden geladen.",
                            "The jobs of the new agreement could not be loaded.",
                            "تعذّر تحميل وظائف الاتفاقية الجديدة.");
        });
    else
        ui.caoJobsError->clear();
    // A look-up under way says so; a save waits for it.
    const std::optional<std::int64_t> known = minimum();
    // Once the employee exists its wage is settled, so a look-up is no longer announced.
    const bool lookingUp = minimumPending_ && !created;
    ui.minimumCard->setVisible(known.has_value() || lookingUp);
    ui.minimumHelp->setVisible(known.has_value());
    if (known)
        ui.minimumText->setText(l10n::tr("Uurloon", "Hourly wage", "الأجر بالساعة") + QStringLiteral(": ") +
                                main::isolateLtr(payroll::euroCents(*known)));
    else if (lookingUp)
        ui.minimumText->setText(
            l10n::tr("Het minimum wordt opgezocht…", "Looking up the minimum…", "جارٍ البحث عن الحد الأدنى…"));
    ui.wageLabel->setVisible(ui.payMore->isChecked());
    ui.wage->setVisible(ui.payMore->isChecked());
    QString wageRefusal;
    // An empty reason means that nothing was typed yet, which disables the button without showing
    // an error.
    if (ui.payMore->isChecked() && !typedWage(&wageRefusal) && !wageRefusal.isEmpty())
        ui.wageError->setMessage(wageRefusal);
    else
        ui.wageError->clear();

    ui.action->setText(step_ < kWizardSteps - 1
                           ? l10n::tr("Volgende", "Next", "التالي")
                           : l10n::tr("Medewerker opslaan", "Save employee", "حفظ الموظف"));
    // The scan is tested apart from canNext(), because what it reads may still change the name and
    // birth date of the step.
    ui.action->setEnabled(!working && !scanning_ && canNext());
}

} // namespace kwantel
