/*
 * Builds the page on which an employer records the end of an employment: a reason and a last
 * working day go to the service, which answers with a preview of legal steps, notice, payment and
 * warnings. Choosing either input runs loadPreview, which stores the answer, has build turn it
 * into cards and has render set what is visible and enabled. Recording needs a preview and a tick
 * given for it, since each new preview request clears the tick. The confirmed reason and day are
 * then posted, and on success the page closes with that day. Texts are kept per code in tables, so
 * a language change can word everything again.
 */
#include "staff/end_employment.h"

#include "core/api.h"
#include "core/date_field.h"
#include "core/errors.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/widgets.h"
#include "staff/staff_flows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kwantel {

namespace {
// Pairs a code exchanged with the service with its Dutch, English and Arabic wording. The code is
// compared and sent literally, so only the text may be reworded freely.
struct Label {
    const char* code;
    l10n::Text text;
};

// The order here is the order of the radio buttons, because reasons() walks this table and the
// constructor adds one button per entry. The codes also travel in the preview query and in the
// body of the final request.
const Label kReasons[] = {
    {"FIXED_TERM_ENDS",
     {"Tijdelijk contract loopt af", "Fixed-term contract ends", "انتهاء العقد محدد المدة"}},
    {"TRIAL_PERIOD",
     {"Ontslag in de proeftijd", "Dismissal during the trial period", "الفصل خلال فترة التجربة"}},
    {"MUTUAL_AGREEMENT",
     {"In overleg (vaststellingsovereenkomst)", "By mutual agreement", "بالاتفاق المتبادل"}},
    {"EMPLOYEE_RESIGNS", {"Medewerker neemt ontslag", "Employee resigns", "الموظف يستقيل"}},
    {"DISMISSAL_UWV_OR_COURT",
     {"Ontslag via UWV of kantonrechter", "Dismissal via UWV or court", "الفصل عبر UWV أو المحكمة"}},
    {"SUMMARY_DISMISSAL", {"Ontslag op staande voet", "Summary dismissal", "الفصل الفوري"}},
};

// Wording for the codes in the preview's "steps" list. The answer decides which steps appear and
// in what order; the order of this table has no effect.
const Label kSteps[] = {
    {"AANZEGGING_WRITTEN_ONE_MONTH_BEFORE",
     {"Laat de medewerker minstens een maand voor de einddatum schriftelijk weten of het contract wordt "
      "verlengd.",
      "Tell the employee in writing at least one month before the end date whether the contract is renewed.",
      "أبلغ الموظف كتابيًا قبل تاريخ الانتهاء بشهر على الأقل إن كان العقد سيُجدَّد."}},
    {"TRIAL_GIVE_REASON_IF_ASKED",
     {"Geef de reden schriftelijk als de medewerker erom vraagt.",
      "Give the reason in writing if the employee asks.", "اذكر السبب كتابيًا إذا طلب الموظف ذلك."}},
    {"SETTLEMENT_AGREEMENT_IN_WRITING",
     {"Leg de afspraken vast in een vaststellingsovereenkomst.",
      "Put the agreement in a settlement agreement.", "ضع الاتفاق في اتفاقية تسوية."}},
    {"EMPLOYEE_14_DAY_RETHINK",
     {"De medewerker mag binnen 14 dagen zonder reden terugkomen op de afspraak.",
      "The employee may withdraw within 14 days without giving a reason.",
      "يجوز للموظف التراجع خلال 14 يومًا دون ذكر سبب."}},
    {"RESIGNATION_IN_WRITING",
     {"Vraag het ontslag schriftelijk (e-mail of brief).",
      "Ask for the resignation in writing (email or letter).",
      "اطلب الاستقالة كتابيًا (بريد إلكتروني أو رسالة)."}},
    {"DISMISS_IMMEDIATELY_WITH_URGENT_REASON",
     {"Alleen bij een dringende reden, en direct nadat u die ontdekte.",
      "Only for an urgent reason, and immediately after you found out.", "فقط لسبب عاجل، وفور اكتشافك له."}},
    {"CONFIRM_REASON_IN_WRITING",
     {"Bevestig de reden direct schriftelijk.", "Confirm the reason in writing straight away.",
      "أكّد السبب كتابيًا على الفور."}},
    {"UWV_PERMIT_OR_COURT",
     {"Vraag een ontslagvergunning aan bij UWV (bedrijfseconomisch of langdurig ziek) of ga naar de "
      "kantonrechter.",
      "Request a dismissal permit from UWV (economic reasons or long-term illness) or go to the subdistrict "
      "court.",
      "اطلب تصريح فصل من UWV (لأسباب اقتصادية أو مرض طويل) أو توجّه إلى محكمة الصلح."}},
    {"NOTICE_AFTER_PERMIT",
     {"Zeg daarna op met de wettelijke opzegtermijn.", "Then give notice with the statutory notice period.",
      "ثم قدّم الإشعار بمهلة الإشعار القانونية."}},
};

// Wording for the codes in the preview's "warnings" list. END_DATE_TOO_EARLY is more than text:
// render compares against the same code to keep the record button disabled, so a renamed code must
// change in both places.
const Label kWarnings[] = {
    {"AANZEGGING_LATE_COMPENSATION",
     {"Te laat aangezegd: u kunt tot een maandloon verschuldigd zijn.",
      "Told too late: you may owe up to one month’s wage.", "إبلاغ متأخر: قد تدين بما يصل إلى أجر شهر."}},
    {"TRANSITION_PAYMENT_NEGOTIABLE",
     {"U spreekt de vergoeding samen met de medewerker af.", "You agree on the payment together.",
      "تتفقان على المبلغ معًا."}},
    {"SUMMARY_DISMISSAL_HIGH_RISK",
     {"Hoog risico: laat dit eerst juridisch controleren.", "High risk: have this checked legally first.",
      "مخاطرة عالية: اطلب فحصًا قانونيًا أولًا."}},
    {"UWV_OR_COURT_PROCEDURE_NEEDED",
     {"Zonder UWV of rechter is dit ontslag niet geldig.",
      "Without UWV or a court this dismissal is not valid.", "بدون UWV أو محكمة لا يكون هذا الفصل صحيحًا."}},
    {"END_DATE_TOO_EARLY",
     {"Deze datum is te vroeg; kies de vroegst mogelijke einddatum of later.",
      "This date is too early; choose the earliest possible end date or later.",
      "هذا التاريخ مبكر جدًا؛ اختر أقرب تاريخ انتهاء ممكن أو بعده."}},
};

// Searches the table from the top; the array length is deduced, so tables can grow without a
// separate count.
template <size_t N> QString lookUp(const Label (&table)[N], const QString& code) {
    for (const Label& row : table)
        if (code == QLatin1String(row.code))
            return row.text();
    // A code without an entry is shown as it stands, so a step or warning newly introduced by the
    // service still appears instead of leaving an empty line.
    return code;
}

// Follows the calendar, leap years included: 10 February 2028 gives 29 February 2028.
QDate lastDayOfMonth(const QDate& day) {
    return QDate(day.year(), day.month(), day.daysInMonth());
}
} // namespace

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. chooseReason also uses it as the set of accepted codes.
const QStringList& end_employment::reasons() {
    static const QStringList all = [] {
        QStringList out;
        for (const Label& row : kReasons)
            out << QString::fromLatin1(row.code);
        return out;
    }();
    return all;
}
QString end_employment::reasonText(const QString& code) {
    return lookUp(kReasons, code);
}
QString end_employment::stepText(const QString& code) {
    return lookUp(kSteps, code);
}
QString end_employment::warningText(const QString& code) {
    return lookUp(kWarnings, code);
}

// Plain pointers for reaching the widgets again after construction. The widgets belong to their Qt
// parents, so destroying this struct deletes none of them.
struct EndEmploymentPage::Ui {
    QLabel* name = nullptr;
    QButtonGroup* reasons = nullptr;
    QList<QRadioButton*> reasonButtons;
    QLabel* dayLabel = nullptr;
    DateField* day = nullptr;
    QProgressBar* progress = nullptr;
    QWidget* previewArea = nullptr;
    QVBoxLayout* previewLayout = nullptr;
    QCheckBox* confirm = nullptr;
    QPushButton* record = nullptr;
    MessageLine* error = nullptr;
};

EndEmploymentPage::EndEmploymentPage(Api& api, QString organizationId, Json employee, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organizationId_(std::move(organizationId)),
      employee_(std::move(employee)), ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("endEmploymentPage"));
    // There is nothing to fetch when the page opens: a preview needs a reason, and loadPreview
    // runs only once one is chosen or a day changes.
    setLoadOnShow(false);
    Ui& ui = *ui_;
    auto* col = column(720);
    ui.name = textLabel(this, QStringLiteral("title"), QStringLiteral("endName"));
    ui.name->setText(json::text(employee_, "full_name"));
    alignLeading(ui.name);
    col->addWidget(ui.name);
    ui.reasons = new QButtonGroup(this);
    for (const QString& code : end_employment::reasons()) {
        auto* b = new QRadioButton(this);
        b->setObjectName(QStringLiteral("reason_") + code);
        // The code is stored on the button itself, so retext can word it again and chooseReason
        // can find the button that matches a code.
        b->setProperty("code", code);
        ui.reasons->addButton(b);
        ui.reasonButtons << b;
        col->addWidget(b);
        // Listens to clicked rather than toggled: Qt does not emit clicked for setChecked, so the
        // setChecked in chooseReason cannot start a second preview.
        connect(b, &QRadioButton::clicked, this, [this, code] { chooseReason(code); });
    }
    // The last working day, typed or chosen in the calendar; the preview
    // follows a day once it is confirmed.
    ui.dayLabel = textLabel(this, {}, QStringLiteral("endDayLabel"));
    ui.day = new DateField(QStringLiteral("endDay"), this);
    // Within the employment: not before its first working day.
    const staff_flows::DayRange range =
        staff_flows::employmentDays(employee_, QDate(2026, 1, 1), QDate(2030, 1, 1));
    staff_flows::limitField(ui.day, range);
    ui.day->setRequired(true);
    // The last day of this month, or of the first month of an employment
    // that has not begun yet.
    lastDay_ = std::clamp(lastDayOfMonth(std::max(QDate::currentDate(), range.first)), range.first,
                          std::max(range.first, range.last));
    ui.day->setDate(lastDay_);
    ui.dayLabel->setBuddy(ui.day->edit());
    // Connected after the first setDate, so the opening value does not pass through chooseDate.
    connect(ui.day, &DateField::dateChosen, this, [this](const QDate& day) { chooseDate(day); });
    col->addWidget(ui.dayLabel);
    col->addWidget(ui.day);
    ui.progress = kwantel::loadingBar(this, QStringLiteral("endProgress"));
    col->addWidget(ui.progress);
    // A container of its own lets build clear and refill the preview without disturbing the
    // checkbox and button below it.
    ui.previewArea = new QWidget(this);
    ui.previewLayout = new QVBoxLayout(ui.previewArea);
    ui.previewLayout->setContentsMargins(0, 0, 0, 0);
    ui.previewLayout->setSpacing(10);
    col->addWidget(ui.previewArea);
    ui.confirm = new QCheckBox(this);
    ui.confirm->setObjectName(QStringLiteral("endConfirm"));
    connect(ui.confirm, &QCheckBox::toggled, this, [this](bool on) {
        confirmed_ = on;
        render();
    });
    col->addWidget(ui.confirm);
    ui.record = new QPushButton(this);
    ui.record->setObjectName(QStringLiteral("endRecord"));
    ui.record->setProperty("role", "danger");
    ui.record->setMinimumHeight(44);
    connect(ui.record, &QPushButton::clicked, this, [this] { end(); });
    // A refused day keeps "Record the end" disabled: the day shown before is
    // never recorded in its place.
    holdWhileRefused(ui.record, {ui.day}, [this] { render(); });
    col->addWidget(ui.record);
    ui.error = new MessageLine(MessageLine::Kind::error, this);
    ui.error->setObjectName(QStringLiteral("endError"));
    col->addWidget(ui.error);
    col->addStretch(1);
    // Comes last because retext and render use the Ui pointers without checking them; every widget
    // must exist by then.
    ready();
}

// Defined here, where Ui is a complete type, as the unique_ptr needs that to delete it.
EndEmploymentPage::~EndEmploymentPage() = default;

// The common start of the preview and the end request. The employee's id is passed through
// Api::segment so that it fits in the path as one segment.
QString EndEmploymentPage::root() const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff/employees/") +
           Api::segment(json::display(json::member(employee_, "id")));
}

void EndEmploymentPage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Uit dienst", "Ending employment", "إنهاء التوظيف"));
    for (QRadioButton* b : ui.reasonButtons)
        b->setText(end_employment::reasonText(b->property("code").toString()));
    ui.dayLabel->setText(l10n::tr("Laatste werkdag", "Last working day", "آخر يوم عمل"));
    ui.day->edit()->setAccessibleName(ui.dayLabel->text());
    ui.confirm->setText(l10n::tr("Ik heb deze stappen gevolgd of ga dat doen",
                                 "I followed these steps or will do so", "اتبعت هذه الخطوات أو سأفعل ذلك"));
    ui.record->setText(l10n::tr("Einde vastleggen", "Record the end", "تسجيل الإنهاء"));
    // The cards hold finished text, so they are built again from the stored preview to follow the
    // language; no new request is needed.
    build();
}

// Derives visibility and enabled state from the members alone, so it can be called after any
// change. It does not rebuild the preview cards; that is left to build.
void EndEmploymentPage::render() {
    Ui& ui = *ui_;
    // previewLoads_ counts requests because they can overlap: with two under way, the first to
    // finish leaves 1 and the page still counts as loading.
    const bool loading = previewLoads_ > 0 || ending_;
    ui.progress->setVisible(loading);
    const bool shown = preview_.has_value();
    ui.previewArea->setVisible(shown);
    ui.confirm->setVisible(shown);
    ui.record->setVisible(shown);
    {
        // Without the blocker, setChecked would emit toggled, whose handler calls render again
        // from inside this one.
        const QSignalBlocker block(ui.confirm);
        ui.confirm->setChecked(confirmed_);
    }
    bool tooEarly = false;
    if (preview_)
        for (const Json& w : json::list(*preview_, "warnings"))
            tooEarly = tooEarly || json::asText(w) == QLatin1String("END_DATE_TOO_EARLY");
    // While a new preview loads, the previous one stays visible but cannot be recorded. A day that
    // is too early blocks the button even with the tick set.
    ui.record->setEnabled(shown && !loading && confirmed_ && !tooEarly);
    ui.day->setEnabled(!ending_);
    for (QRadioButton* b : ui.reasonButtons)
        b->setEnabled(!ending_);
    ui.error->setMessage(error_ ? error_ : std::function<QString()>());
}

// Rebuilds the preview from scratch. Clearing comes before the check, so a preview that was
// dropped after a failure also loses its cards.
void EndEmploymentPage::build() {
    Ui& ui = *ui_;
    clearLayout(ui.previewLayout);
    if (!preview_)
        return;
    const Json& p = *preview_;
    auto* law = new Card(ui.previewArea);
    law->setObjectName(QStringLiteral("endLaw"));
    law->setProperty("role", "notice");
    law->setProperty("tone", "green");
    auto* lawTitle = textLabel(law, QStringLiteral("heading"));
    lawTitle->setText(l10n::tr("Wat de wet vraagt", "What the law requires", "ما يتطلبه القانون"));
    law->layout()->addWidget(lawTitle);
    // Adds one line to the law card; the optional object name marks which kind of line it is.
    const auto bullet = [law](const QString& text, const QString& name = {}) {
        auto* line = textLabel(law, {}, name);
        line->setText(QStringLiteral("• ") + text);
        alignLeading(line);
        law->layout()->addWidget(line);
    };
    for (const Json& step : json::list(p, "steps"))
        bullet(end_employment::stepText(json::asText(step)), QStringLiteral("endStep"));
    // The notice line is left out when the answer holds no whole number of months.
    if (const auto months = json::optInteger(p, "employerNoticeMonths"))
        bullet(l10n::tr("Opzegtermijn", "Notice period", "مهلة الإشعار") + QStringLiteral(": ") +
                   main::isolateLtr(staff_flows::monthsText(*months)),
               QStringLiteral("endNotice"));
    bullet(l10n::tr("Vroegste einddatum", "Earliest end date", "أقرب تاريخ انتهاء") + QStringLiteral(": ") +
               main::isolateLtr(json::text(p, "earliestEnd")),
           QStringLiteral("endEarliest"));
    ui.previewLayout->addWidget(law);

    auto* pay = new Card(ui.previewArea);
    pay->setObjectName(QStringLiteral("endPayment"));
    auto* payTitle = textLabel(pay, QStringLiteral("heading"));
    payTitle->setText(l10n::tr("Transitievergoeding (schatting)", "Transition payment (estimate)",
                               "تعويض الانتقال (تقدير)"));
    pay->layout()->addWidget(payTitle);
    auto* payLine = textLabel(pay, QStringLiteral("muted"));
    payLine->setText(l10n::tr("Een derde maandloon per dienstjaar, naar rato",
                              "A third of a monthly wage per year of service, pro rata",
                              "ثلث أجر شهري عن كل سنة خدمة، بالتناسب"));
    pay->layout()->addWidget(payLine);
    auto* amount = textLabel(pay, QStringLiteral("strong"), QStringLiteral("endAmount"));
    // The amount comes from the service in cents and is only formatted here; the page does not
    // calculate the payment itself.
    amount->setText(main::isolateLtr(payroll::euroCents(json::member(p, "transitionPaymentCents"))));
    pay->layout()->addWidget(amount);
    ui.previewLayout->addWidget(pay);

    auto* note = textLabel(ui.previewArea, QStringLiteral("muted"));
    note->setText(l10n::tr(
        "Met de laatste loonstrook betaalt u ook resterende vakantie-uren en opgebouwd vakantiegeld.",
        "With the last payslip you also pay remaining holiday hours and built-up holiday allowance.",
        "مع آخر قسيمة راتب تدفع أيضًا ساعات الإجازة المتبقية وبدل الإجازة المتراكم."));
    ui.previewLayout->addWidget(note);
    // Reads the same list that render checks for a day that is too early, so the block on
    // recording always comes with its visible explanation.
    for (const Json& w : json::list(p, "warnings")) {
        auto* line = textLabel(ui.previewArea, QStringLiteral("warning"), QStringLiteral("endWarning"));
        line->setText(QStringLiteral("⚠ ") + end_employment::warningText(json::asText(w)));
        alignLeading(line);
        ui.previewLayout->addWidget(line);
    }
}

// Serves both a click and a call from code. An unknown code changes nothing; a known one also
// checks its button, which matters when no click did so.
void EndEmploymentPage::chooseReason(const QString& code) {
    if (!end_employment::reasons().contains(code))
        return;
    reason_ = code;
    for (QRadioButton* b : ui_->reasonButtons)
        if (b->property("code").toString() == code)
            b->setChecked(true);
    loadPreview();
}

void EndEmploymentPage::chooseDate(const QDate& day) {
    if (!day.isValid())
        return;
    // Brings the field in line when the day did not come from it.
    if (ui_->day->date() != day)
        ui_->day->setDate(day);
    lastDay_ = day;
    // Needed although loadPreview renders too: without a reason that method returns before it
    // reaches its own render.
    render();
    loadPreview();
}

// Fetches the legal consequences for the current reason and day. Each call takes a new ticket, so
// when the day changes during a request, the older call's guard no longer holds and its failure
// cannot replace the newer state.
Task<> EndEmploymentPage::loadPreview() {
    if (reason_.isEmpty())
        co_return;
    const int ticket = previews_.next();
    const Guard alive(this, previews_, ticket);
    co_await bindTo(alive);
    // Copied because reason_ may change during the wait, while the error wording below must match
    // the reason that was asked about.
    const QString reason = reason_;
    error_ = nullptr;
    // A tick counts only for the steps it was given for, so a new request always asks for a new
    // one.
    confirmed_ = false;
    ++previewLoads_;
    render();
    const QString path = root() + QStringLiteral("/end-preview?reason=") + Api::queryValue(reason) +
                         QStringLiteral("&endOn=") + lastDay_.toString(Qt::ISODate);
    // A second guard that follows only the page, not the ticket. An overtaken request must still
    // lower the counter, or the page would stay in its loading state, but a page that is gone must
    // not be touched.
    const Guard screen(this);
    try {
        Json answer = co_await api_.request(path);
        preview_ = std::move(answer);
        build();
    } catch (const Abandoned&) {
    } catch (const ApiError& e) {
        if (alive.ok()) {
            // Drops the earlier preview, since it belongs to another choice; render then hides the
            // checkbox and the record button with it.
            preview_.reset();
            build();
            // The service's refusal (any 4xx answer) of a preview for a
            // fixed-term end is worded so; any other failure shows its own text.
            if (reason == QLatin1String("FIXED_TERM_ENDS") && e.refused())
                error_ = [] {
                    return l10n::tr("Dit is geen tijdelijk contract.", "This is not a fixed-term contract.",
                                    "هذا ليس عقدًا محدد المدة.");
                };
            else
                error_ = printedErrorWording(e);
        }
    } catch (const std::exception& e) {
        if (alive.ok()) {
            preview_.reset();
            build();
            error_ = printedErrorWording(e);
        }
    }
    if (!screen.ok())
        co_return;
    --previewLoads_;
    render();
}

// Records the end and answers true only when the request succeeded. Because ending_ is set before
// the request, a second call during the wait stops at the first check.
Task<bool> EndEmploymentPage::end() {
    if (!preview_ || !confirmed_ || ending_)
        co_return false;
    // What the field holds now is what is recorded: a refused day stays
    // refused on its field, and a day typed but not yet confirmed first gets
    // its own preview and tick.
    const std::optional<QDate> typed = ui_->day->check();
    if (!typed) {
        ui_->day->edit()->setFocus();
        co_return false;
    }
    // If the preview is for 31 March and the field now holds 30 April, this press only loads the
    // preview for 30 April and clears the tick. The user must tick and press again to record.
    if (*typed != lastDay_) {
        chooseDate(*typed);
        co_return false;
    }
    Json body = Json::object();
    body["reason"] = json::utf8(reason_);
    body["endOn"] = json::utf8(lastDay_.toString(Qt::ISODate));
    body["confirm"] = true;
    // Guards the page only, without a preview ticket, so the outcome of the recording does not
    // depend on later previews.
    const Guard alive(this);
    ending_ = true;
    error_ = nullptr;
    // Disables the day and the reasons for the duration of the request, so the form keeps showing
    // what was sent.
    render();
    bool done = false;
    // The employee page looks again however this page goes from here on.
    const Change change = changing();
    try {
        co_await api_.request(root() + QStringLiteral("/end"), QStringLiteral("POST"), body);
        done = true;
    } catch (const Abandoned&) {
        co_return false;
    } catch (const std::exception& e) {
        if (alive.ok())
            error_ = printedErrorWording(e);
    }
    if (!alive.ok())
        co_return false;
    // Reached after success and after an ordinary failure. After a failure the preview and the
    // tick are still there, so the user can try again at once.
    ending_ = false;
    render();
    // The page closes with the day the end was recorded for.
    if (done)
        close(staff_flows::isoDay(lastDay_));
    co_return done;
}

} // namespace kwantel
