/*
 * Shows an organization's payroll overview: its employees, pay months, notices and the button that
 * calculates a month. `load` fetches the records into `Ui`, `showLists` turns them into card rows,
 * and `render` then decides what is visible, partly by counting those rows, so it has to come
 * after `showLists`. The count of waiting hours arrives in a later request and causes a second
 * `render`. Actions such as calculating a month or opening a run are coroutines that hold a
 * `Guard` across their waits and reload the overview afterwards. Controls for settings and the
 * sector agreement are built only for an owner, so their pointers stay null for others. The
 * `payroll::` functions at the top supply the status words and the month sheet.
 */
#include "payroll/payroll_page.h"

#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/money.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "payroll/run_page.h"
#include "payroll/sector_agreement.h"
#include "payroll/settings_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

// --- shared functions ------------------------------------------------------------

QString payroll::statusText(const QString& status) {
    if (status == QLatin1String("ACTIVE"))
        return l10n::tr("In dienst", "Employed", "على رأس العمل");
    if (status == QLatin1String("ENDED"))
        return l10n::tr("Uit dienst", "Left", "غادر");
    if (status == QLatin1String("POSTED"))
        return l10n::tr("Geboekt", "Posted", "مُرحّل");
    if (status == QLatin1String("REVERSED"))
        return l10n::tr("Vervangen", "Replaced", "مُستبدل");
    // Any status not matched above, an empty one included, reads as a draft.
    return l10n::tr("Concept", "Draft", "مسودة");
}

// An employee marked ENDED whose end date is today or later is still at work, so the last working
// day is shown instead of "Left". With `today` 2026-03-10 and `end_on` 2026-03-31 this gives "Last
// working day: 2026-03-31"; from 2026-04-01 on it gives "Left".
QString payroll::employeeStatusText(const Json& employee, const QDate& today) {
    const QString status = json::text(employee, "status");
    // The first ten characters are the date part of an ISO text, so a time after it does no harm.
    // A missing or unreadable date gives an invalid `QDate`, and the plain status word is used.
    const QString endText = json::text(employee, "end_on").left(10);
    const QDate end = QDate::fromString(endText, Qt::ISODate);
    if (status == QLatin1String("ENDED") && end.isValid() && end >= today)
        return l10n::tr("Laatste werkdag", "Last working day", "آخر يوم عمل") + QStringLiteral(": ") +
               main::isolateLtr(endText);
    return statusText(status);
}

// Counts back from the first of the month, letting `addMonths` carry the year: 2026-01-15 becomes
// 2025-12-01 and is returned as "2025-12". The two-digit month matches the format of
// `monthChoices`, which `monthChoiceRow` needs to find it.
QString payroll::previousMonth(const QDate& today) {
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return QStringLiteral("%1-%2").arg(first.year()).arg(first.month(), 2, 10, QLatin1Char('0'));
}

// The twelve months of `kTableYear`, December first. No other year is offered.
QStringList payroll::monthChoices() {
    QStringList months;
    for (int month = 12; month >= 1; --month)
        months << QStringLiteral("%1-%2").arg(kTableYear).arg(month, 2, 10, QLatin1Char('0'));
    return months;
}

// Row of a month in the sheet, or -1 when it is not listed. March of the table year is row 9, as
// December is row 0. In January of the table year `previousMonth` names a month of the year
// before, which gives -1.
int payroll::monthChoiceRow(const QString& preselected) {
    return int(monthChoices().indexOf(preselected));
}

// Shows the month sheet and returns the month taken as "yyyy-MM", or nothing when the sheet is
// dismissed. `preselected` only sets the starting row and is not returned unless the user takes
// it. It is passed by value because the coroutine may outlive the caller's argument.
Task<std::optional<QString>> payroll::pickMonth(QWidget* context, QString preselected) {
    const dialogs::ScrollingSheet body =
        dialogs::scrollingSheet(context, QStringLiteral("monthSheet"), 16, 8);
    auto* heading = textLabel(body.content, QStringLiteral("heading"), QStringLiteral("monthSheetTitle"));
    heading->setText(l10n::tr("Kies de maand", "Choose the month", "اختر الشهر"));
    body.layout->addWidget(heading);
    auto* list = new QListWidget(body.content);
    list->setObjectName(QStringLiteral("monthList"));
    list->setFrameShape(QFrame::NoFrame);
    for (const QString& month : monthChoices()) {
        // The label goes through `isolateLtr` for display, so the plain month is kept separately
        // under `Qt::UserRole`. That is the value `take` reads and the service later receives.
        auto* item = new QListWidgetItem(main::isolateLtr(month), list);
        item->setData(Qt::UserRole, month);
        item->setSizeHint(QSize(0, 40));
    }
    // A month outside the list (-1) leaves the sheet without a preselected row.
    const int selected = monthChoiceRow(preselected);
    if (selected >= 0)
        list->setCurrentRow(selected);
    // Twelve rows at the 40 pixel height of the size hint above, plus 4 spare: 484 in all. Change
    // the row height or the number of months here as well, or the list will scroll or leave a gap.
    list->setFixedHeight(12 * 40 + 4);
    body.layout->addWidget(list);
    std::optional<QString> chosen;
    QDialog* sheet = body.dialog;
    const auto take = [&chosen, sheet](QListWidgetItem* item) {
        if (!item)
            return;
        chosen = item->data(Qt::UserRole).toString();
        sheet->accept();
    };
    // Clicking and activating from the keyboard both take the month. Where the platform activates
    // on a click both signals can arrive, and both store the same month.
    QObject::connect(list, &QListWidget::itemClicked, sheet, take);
    QObject::connect(list, &QListWidget::itemActivated, sheet, take);
    body.fit(context);
    // With the focus on the list, the arrow keys move through the months at once.
    list->setFocus();
    // `chosen` lives in this frame until the sheet has finished.
    const bool accepted = co_await dialogs::run(sheet);
    if (!accepted)
        co_return std::nullopt;
    co_return chosen;
}

// --- the page ------------------------------------------------------------------------

struct PayrollPage::Ui {
    // As received, entries that are not objects included: the key of an employee card is an index
    // into this array, so it must not be filtered or sorted without rebuilding the rows.
    Json employees = Json::array();
    Json runs = Json::array();
    Json settings = Json::object();
    // Hour submissions waiting for approval; the notice shows only above 0.
    std::int64_t pending = 0;
    // Set by the first successful `load` and not cleared again, so a later failure leaves the
    // earlier overview on screen.
    bool loaded = false;

    // Null unless the user is an owner, as are `agreement`, `missingNumber`, `missingTitle` and
    // `missingText`. Test them before use.
    QToolButton* settingsButton = nullptr;
    QWidget* content = nullptr;
    SectorAgreementCard* agreement = nullptr;
    Tile* missingNumber = nullptr;
    QLabel* missingTitle = nullptr;
    QLabel* missingText = nullptr;
    Tile* hours = nullptr;
    QLabel* hoursBadge = nullptr;
    QLabel* hoursTitle = nullptr;
    QLabel* hoursText = nullptr;
    QPushButton* calculate = nullptr;
    QLabel* employeesHeading = nullptr;
    QPushButton* add = nullptr;
    QLabel* noEmployees = nullptr;
    CardList* employeeList = nullptr;
    QLabel* runsHeading = nullptr;
    QLabel* noRuns = nullptr;
    CardList* runList = nullptr;
    QLabel* footnote = nullptr;
};

namespace {
// Builds a clickable notice and hands its two labels back through `title` and `text`, which must
// not be null. The texts are left empty for `retext` to fill. The tile's layout is a `QHBoxLayout`
// with the icon at index 0 and the texts at index 1; the constructor relies on this when it adds
// to the hours tile.
Tile* noticeTile(QWidget* parent, const char* tone, const QString& objectName, const QString& icon,
                 const QColor& color, QLabel** title, QLabel** text) {
    auto* tile = new Tile(parent);
    tile->setObjectName(objectName);
    tile->setProperty("role", "notice");
    tile->setProperty("tone", tone);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    auto* mark = new QLabel(tile);
    mark->setPixmap(icons::pixmap(icon, color, 24));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    *title = textLabel(tile, QStringLiteral("noticeTitle"));
    *text = textLabel(tile, QStringLiteral("muted"));
    texts->addWidget(*title);
    texts->addWidget(*text);
    row->addLayout(texts, 1);
    return tile;
}
} // namespace

PayrollPage::PayrollPage(Api& api, Json organization, QWidget* parent)
    : Screen(Bar::titled, parent), api_(api), organization_(std::move(organization)),
      ui_(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("payrollPage"));
    // Reads the member `organization_`, since the parameter has already been moved from.
    // `organizationId_` and `owner_` must be set before the widgets below, which depend on them.
    organizationId_ = json::display(json::member(organization_, "id"));
    owner_ = json::text(organization_, "role") == QLatin1String("OWNER");
    Ui& ui = *ui_;

    if (owner_) {
        ui.settingsButton = new QToolButton(this);
        ui.settingsButton->setObjectName(QStringLiteral("payrollSettingsButton"));
        ui.settingsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(ui.settingsButton, &QToolButton::clicked, this, [this] { editSettings(); });
        addAction(ui.settingsButton);
    }
    addRefreshButton(QStringLiteral("payrollRefresh"));

    auto* col = column(760);
    col->addWidget(loadingBar());
    errorLine()->setObjectName(QStringLiteral("payrollError"));
    col->addWidget(errorLine());

    ui.content = new QWidget(this);
    auto* layout = new QVBoxLayout(ui.content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    col->addWidget(ui.content);

    if (owner_) {
        // The card reports back through `whileAlive`, so a report that comes after the page is
        // gone does not reach it.
        ui.agreement = new SectorAgreementCard(api_, organizationId_, whileAlive(this, [this] { reload(); }),
                                               false, ui.content);
        layout->addWidget(ui.agreement);
        ui.missingNumber =
            noticeTile(ui.content, "amber", QStringLiteral("missingTaxNumber"), QStringLiteral("info"),
                       QColor(0xB2, 0x6A, 0x00), &ui.missingTitle, &ui.missingText);
        connect(ui.missingNumber, &Tile::clicked, this, [this] { editSettings(); });
        layout->addWidget(ui.missingNumber);
    }
    // A clock: hours that wait for the owner.
    ui.hours = noticeTile(ui.content, "green", QStringLiteral("hoursWaiting"), QStringLiteral("pending"),
                          icons::kBrand, &ui.hoursTitle, &ui.hoursText);
    ui.hoursBadge = new QLabel(ui.hours);
    ui.hoursBadge->setObjectName(QStringLiteral("hoursBadge"));
    ui.hoursBadge->setProperty("role", "chip");
    // Index 1 puts the badge between the icon and the texts. The cast holds only as long as
    // `noticeTile` gives its tile a `QHBoxLayout`.
    static_cast<QHBoxLayout*>(ui.hours->layout())->insertWidget(1, ui.hoursBadge, 0, Qt::AlignTop);
    auto* chevron = new QLabel(ui.hours);
    chevron->setPixmap(icons::pixmap(QStringLiteral("chevron"), icons::kMuted, 18));
    ui.hours->layout()->addWidget(chevron);
    // Passing true reloads the overview on return even if that screen hands back no value, so the
    // waiting count is fetched again.
    connect(ui.hours, &Tile::clicked, this,
            [this] { openFeature(QStringLiteral("hourApprovals"), {}, true); });
    layout->addWidget(ui.hours);

    ui.calculate = primaryButton(ui.content, QStringLiteral("calculateMonth"));
    ui.calculate->setMinimumHeight(54);
    ui.calculate->setIcon(icons::icon(QStringLiteral("coins"), icons::kOnDark, 20));
    connect(ui.calculate, &QPushButton::clicked, this, [this] { calculate(); });
    layout->addWidget(ui.calculate);

    auto* employeesRow = new QHBoxLayout;
    ui.employeesHeading =
        textLabel(ui.content, QStringLiteral("heading"), QStringLiteral("employeesHeading"));
    ui.add = new QPushButton(ui.content);
    ui.add->setObjectName(QStringLiteral("addEmployee"));
    ui.add->setProperty("role", "text");
    ui.add->setFlat(true);
    ui.add->setIcon(QIcon(QStringLiteral(":/icons/add.svg")));
    // The wizard closes with true once saved; left after it created the
    // employee (a later step failed) or changed the agreement, however it
    // goes, it hands on that outcome: both reload.
    connect(ui.add, &QPushButton::clicked, this,
            [this] { openFeature(QStringLiteral("addEmployee"), {}, false); });
    employeesRow->addWidget(ui.employeesHeading, 1);
    employeesRow->addWidget(ui.add);
    layout->addLayout(employeesRow);
    ui.noEmployees = textLabel(ui.content, QStringLiteral("muted"), QStringLiteral("noEmployees"));
    layout->addWidget(ui.noEmployees);
    ui.employeeList = new CardList(QStringLiteral("employeeList"), ui.content, {.hideWhenEmpty = true});
    connect(ui.employeeList, &CardList::chosen, this, [this](int chosen) {
        // The key, not the card's position, leads to the record, because `showLists` skips entries
        // that are not objects. With an object, a null and an object, the second card has position
        // 1 but key "2".
        const int row = ui_->employeeList->row(chosen).key.toInt();
        const Json& all = ui_->employees;
        if (row < 0 || row >= int(all.size()))
            return;
        QVariantMap options;
        // The whole record travels as JSON text, so that it fits in a `QVariantMap`.
        options.insert(QStringLiteral("employee"), QString::fromUtf8(json::dump(all[size_t(row)])));
        openFeature(QStringLiteral("employeePage"), options, true);
    });
    layout->addWidget(ui.employeeList);

    ui.runsHeading = textLabel(ui.content, QStringLiteral("heading"), QStringLiteral("runsHeading"));
    layout->addWidget(ui.runsHeading);
    ui.noRuns = textLabel(ui.content, QStringLiteral("muted"), QStringLiteral("noRuns"));
    layout->addWidget(ui.noRuns);
    ui.runList = new CardList(QStringLiteral("runList"), ui.content, {.hideWhenEmpty = true});
    connect(ui.runList, &CardList::chosen, this, [this](int row) { openRun(ui_->runList->row(row).key); });
    layout->addWidget(ui.runList);
    ui.footnote = textLabel(ui.content, QStringLiteral("small"), QStringLiteral("payrollFootnote"));
    layout->addWidget(ui.footnote);

    // The list rows contain translated words but are built in `showLists`, not in `retext`, so
    // they need their own refresh when the language changes.
    l10n::live(this, [this] { showLists(); });
    // Comes last because `retext` and `render` use most of the widgets without testing for null.
    ready();
}

PayrollPage::~PayrollPage() = default;

// `below` is appended as it stands, so it must begin with a slash. The same holds for `payPath`.
QString PayrollPage::staffPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/staff") + below;
}

QString PayrollPage::payPath(const QString& below) const {
    return Api::organizationPath(organizationId_) + QStringLiteral("/payroll") + below;
}

void PayrollPage::retext() {
    Ui& ui = *ui_;
    setTitle(l10n::tr("Salaris", "Payroll", "الرواتب"));
    if (ui.settingsButton) {
        ui.settingsButton->setText(l10n::tr("Instellingen", "Settings", "الإعدادات"));
        ui.settingsButton->setToolTip(plainToolTip(ui.settingsButton->text()));
    }
    if (ui.missingTitle) {
        ui.missingTitle->setText(l10n::tr("Vul eerst uw loonheffingennummer in",
                                          "Add your payroll tax number first", "أضف أولاً رقم ضريبة الرواتب"));
        ui.missingText->setText(
            l10n::tr("De Belastingdienst geeft het nadat u zich als werkgever hebt aangemeld.",
                     "The Belastingdienst gives it after you register as an employer.",
                     "تمنحه مصلحة الضرائب بعد تسجيلك كصاحب عمل."));
    }
    ui.hoursTitle->setText(
        l10n::tr("Uren wachten op goedkeuring", "Hours waiting for approval", "ساعات بانتظار الموافقة"));
    ui.hoursText->setText(l10n::tr("Ingediend door medewerkers", "Submitted by employees", "قدّمها الموظفون"));
    ui.calculate->setText(
        l10n::tr("Bereken een maand salaris", "Calculate a month of pay", "احسب رواتب شهر"));
    ui.employeesHeading->setText(l10n::tr("Medewerkers", "Employees", "الموظفون"));
    ui.add->setText(l10n::tr("Toevoegen", "Add", "إضافة"));
    ui.noEmployees->setText(l10n::tr("Nog geen medewerkers.", "No employees yet.", "لا يوجد موظفون بعد."));
    ui.runsHeading->setText(l10n::tr("Salarismaanden", "Pay months", "أشهر الرواتب"));
    ui.noRuns->setText(l10n::tr("Nog niets berekend.", "Nothing calculated yet.", "لم يُحسب شيء بعد."));
    ui.footnote->setText(l10n::tr("Berekend met de witte maandtabel 2026 van de Belastingdienst. Controleer "
                                  "altijd uw cao, bijvoorbeeld "
                                  "toeslagen en pensioen.",
                                  "Calculated with the Belastingdienst 2026 white monthly table. Always "
                                  "check your collective agreement "
                                  "(cao), e.g. allowances and pension.",
                                  "محسوب وفق الجدول الشهري الأبيض لمصلحة الضرائب لعام 2026. راجع دائماً "
                                  "اتفاقية العمل الجماعية (cao)، مثل "
                                  "البدلات والتقاعد."));
}

// The rows of the two lists, in the current language.
void PayrollPage::showLists() {
    Ui& ui = *ui_;
    QList<CardRow> employees;
    employees.reserve(int(ui.employees.size()));
    int index = 0;
    for (const Json& e : ui.employees) {
        // Counts before the check below, so skipped entries use up a number and the key stays a
        // true index into `ui.employees`.
        const int row = index++;
        if (!e.is_object())
            continue;
        CardRow r;
        r.key = QString::number(row);
        r.title = json::display(json::member(e, "full_name"));
        // A line of the interface's language: the job title in it isolated.
        r.subtitle = bidi::isolate(json::display(json::member(e, "job_title"))) + QStringLiteral(" · ") +
                     amounts::perHour(payroll::euroCents(json::member(e, "hourly_wage_cents"))) +
                     QStringLiteral(" · ") + payroll::employeeStatusText(e, QDate::currentDate());
        r.icon = QStringLiteral("account");
        r.iconColor = icons::kBrand;
        r.mark = QStringLiteral("chevron");
        employees.append(std::move(r));
    }
    ui.employeeList->setRows(std::move(employees));

    QList<CardRow> runs;
    for (const Json& run : ui.runs) {
        if (!run.is_object())
            continue;
        const QString status = json::text(run, "status");
        // A replaced run gets no card. If all runs are replaced, the list is empty and `render`
        // shows the "Nothing calculated yet" line.
        if (status == QLatin1String("REVERSED"))
            continue;
        CardRow r;
        // Run cards carry the run's id, unlike employee cards, which carry an index; `openRun`
        // takes this key directly.
        r.key = json::display(json::member(run, "id"));
        const Json& totals = json::object(run, "totals");
        r.title = json::display(json::member(totals, "month"));
        r.subtitle = payroll::statusText(status) + QStringLiteral(" · ") +
                     l10n::tr("netto", "net", "الصافي") + QLatin1Char(' ') +
                     main::isolateLtr(payroll::euroCents(json::member(totals, "net")));
        const bool posted = status == QLatin1String("POSTED");
        r.icon = posted ? QStringLiteral("check") : QStringLiteral("document");
        r.iconColor = posted ? QColor(0x1E, 0x7D, 0x4F) : icons::kMuted;
        r.mark = QStringLiteral("chevron");
        runs.append(std::move(r));
    }
    ui.runList->setRows(std::move(runs));
}

void PayrollPage::render() {
    Ui& ui = *ui_;
    // Until the first answer only the progress shows.
    ui.content->setVisible(ui.loaded);
    // Calculating needs at least one employee whose status is not ENDED. With no employees, or
    // only ended ones, the button stays disabled.
    bool anyCurrent = false;
    for (const Json& e : ui.employees)
        if (e.is_object() && json::text(e, "status") != QLatin1String("ENDED"))
            anyCurrent = true;
    ui.calculate->setEnabled(anyCurrent && !busy());
    if (ui.missingNumber)
        ui.missingNumber->setVisible(json::member(ui.settings, "wage_tax_number").is_null());
    ui.hours->setVisible(ui.pending > 0);
    ui.hoursBadge->setText(QString::number(ui.pending));
    // Counts the cards, not the received records, so the line also appears when every entry was
    // skipped. This is why `showLists` must run first.
    ui.noEmployees->setVisible(ui.employeeList->rows().size() == 0);
    ui.noRuns->setVisible(ui.runList->rows().size() == 0);
}

Task<> PayrollPage::load(Guard) {
    // The agreement card is part of the overview: it loads again with it,
    // so that an answer given elsewhere (the add-employee wizard) shows.
    if (ui_->agreement && ui_->loaded)
        ui_->agreement->load();
    // The three lists together: one failure fails them all.
    auto employees = api_.request(staffPath(QStringLiteral("/employees")));
    auto runs = api_.request(payPath(QStringLiteral("/runs")));
    auto settings = api_.request(payPath(QStringLiteral("/settings")));
    // A failed request throws from its `co_await`, before anything in `Ui` is assigned. The page
    // therefore keeps its former three lists together and does not mix old and new ones.
    const Json e = co_await std::move(employees);
    const Json r = co_await std::move(runs);
    const Json s = co_await std::move(settings);
    Ui& ui = *ui_;
    // An answer of an unexpected type becomes an empty list or object, so the loops and lookups
    // elsewhere can rely on the shape.
    ui.employees = e.is_array() ? e : Json::array();
    ui.runs = r.is_array() ? r : Json::array();
    ui.settings = s.is_object() ? s : Json::object();
    ui.loaded = true;
    clearError();
    showLists();
    render();
    // Asked only after the overview has been drawn, so the lists do not wait for it. If it fails,
    // they are already on screen and `pending` keeps its last value.
    const Json hours = co_await api_.request(staffPath(QStringLiteral("/hour-submissions")));
    // A negative count is raised to 0, which hides the notice.
    ui_->pending = std::max<std::int64_t>(0, json::integer(hours, "pending", 0));
    render();
}

// Lets the user pick a month, asks the service to calculate it, reloads the overview and opens the
// new run. Each wait is followed by a check of `alive`, because the page may be closed meanwhile
// and its members must not be touched then. Dismissing the sheet ends it without a message.
Task<> PayrollPage::calculate() {
    if (busy())
        co_return;
    const Guard alive(this);
    const std::optional<QString> month =
        co_await payroll::pickMonth(this, payroll::previousMonth(QDate::currentDate()));
    if (!alive.ok() || !month)
        co_return;
    // Shared with the lambdas in `requestRun`, so both values stay valid for as long as either
    // side still holds them.
    auto answer = std::make_shared<Json>();
    auto refusal = std::make_shared<QString>();
    const bool sent = co_await requestRun(*month, answer, refusal);
    if (!alive.ok())
        co_return;
    // This refusal has a definite cause and remedy, so it gets its own message and returns before
    // the general one below.
    if (!sent && *refusal == QLatin1String("MONTH_POSTED")) {
        say(this, [] {
            return l10n::tr(
                "Deze maand is al geboekt. Draai de boeking terug om de maand opnieuw te berekenen.",
                "This month is already posted. Reverse it to calculate the month again.",
                "هذا الشهر مُرحَّل بالفعل. اعكس الترحيل لحساب الشهر من جديد.");
        });
        co_return;
    }
    // Also catches a request that succeeded but whose answer is not an object, since there would
    // be no run id to open.
    if (!sent || !answer->is_object()) {
        // After the failure's own text (a refusal of the service has none:
        // this says what it may be): the snack bars queue.
        say(this, [] {
            return l10n::tr(
                "Berekenen mislukt. Controleer of er uren zijn en of de maand nog niet geboekt is. Voor "
                "echte bedrijven staat salaris nog niet aan.",
                "Calculation failed. Check that hours exist and the month is not posted yet. For real "
                "businesses payroll is not switched on yet.",
                "فشل الحساب. تأكد من وجود ساعات وأن الشهر لم يُرحَّل بعد. الرواتب غير مفعّلة بعد "
                "للشركات الحقيقية.");
        });
        co_return;
    }
    // Reloads before opening the run, so the overview underneath already lists it. `openRun`
    // reloads once more on return.
    co_await reload();
    if (!alive.ok())
        co_return;
    co_await openRun(json::display(json::member(*answer, "id")));
}

// The failure's text goes to the snack bar, as the calculation's own message
// does. A refusal of the service ("Action failed (409)") says nothing the
// calculation's message does not say better: its code goes to `refusal`.
Task<bool> PayrollPage::requestRun(QString month, std::shared_ptr<Json> answer,
                                   std::shared_ptr<QString> refusal) {
    ActionUi more;
    more.error = [this](const QString& text) { say(this, text); };
    // Decides the text of a failure. For a refusal it stores the service's code for `calculate`
    // and returns an empty text, leaving the wording to the caller; for other failures, such as a
    // lost connection, it returns the printed error.
    more.message = [refusal](const std::exception& e) {
        if (const auto* api = dynamic_cast<const ApiError*>(&e); api && api->refused()) {
            *refusal = api->code();
            return QString();
        }
        return printedError(e);
    };
    more.errorWording = [this](std::function<QString()> wording) { say(this, std::move(wording)); };
    // The body holds one field, for example {"month": "2026-03"}.
    Json request = Json::object();
    request["month"] = json::utf8(month);
    const QString path = payPath(QStringLiteral("/runs"));
    return act(
        [this, path, request, answer](Guard) -> Task<> {
            *answer = co_await api_.request(path, QStringLiteral("POST"), request);
        },
        {ui_->calculate}, more);
}

// Shows a run and waits until its page closes, then reloads whatever the page returned. An empty
// id, as from an answer without one, or a missing navigator does nothing. The id is taken by value
// because it must survive that wait.
Task<> PayrollPage::openRun(QString runId) {
    Navigator* nav = Navigator::of(this);
    if (runId.isEmpty() || !nav)
        co_return;
    const Guard alive(this);
    co_await nav->push(new PayrollRunPage(api_, organizationId_, runId, owner_));
    if (alive.ok())
        reload();
}

Task<> PayrollPage::editSettings() {
    Navigator* nav = Navigator::of(this);
    // Repeats the owner condition under which the button and the notice were built, so a call from
    // elsewhere opens nothing for other users.
    if (!nav || !owner_)
        co_return;
    const Guard alive(this);
    auto* page = new PayrollSettingsPage(api_, organizationId_, ui_->settings);
    // Covers a save that ends after the page has closed: the reload on return may come too early
    // to see its result, so this one follows when the save has settled.
    page->whenSettled(whileAlive(this, [this] { reload(); }));
    const QVariant result = co_await nav->push(page);
    // Saved (true), or gone while a save was under way (false).
    if (alive.ok() && result.isValid())
        reload();
}

// The staff screens of the registry; the overview reloads after each, or
// only after one that closed with true (a new employee).
Task<> PayrollPage::openFeature(QString id, QVariantMap options, bool reloadAlways) {
    // Three outcomes are told apart below. No result at all means no reload, even with
    // `reloadAlways`. An invalid `QVariant` means closed without a value: the employee page then
    // reloads (true), the add-employee wizard does not (false). A valid one reloads in both cases,
    // even when it holds false.
    const Guard alive(this);
    // Carries copies of the organization's data, but only a pointer to the `Api`, which must
    // therefore outlive the opened screen.
    FeatureContext context;
    context.api = &api_;
    context.organization = organization_;
    context.organizationId = organizationId_;
    context.owner = owner_;
    context.options = std::move(options);
    // A page gone while its save was under way: the overview looks once more
    // when that save has ended.
    auto settled = whileAlive(this, [this] { reload(); });
    const std::optional<QVariant> result = co_await features::openForResult(this, id, context, settled);
    // A page that hands on any result or outcome changed something or was
    // about to (the wizard gives false from the moment it sends, or once its
    // agreement card changed the agreement).
    if (alive.ok() && result && (reloadAlways || result->isValid()))
        reload();
}

} // namespace kwantel
