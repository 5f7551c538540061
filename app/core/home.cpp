/*
 * Runs the home screen of one organisation: it loads the data, shows it in a wide shell or a
 * narrow page, and opens further screens. The loads are coroutines started side by side by the
 * constructor; they put their results in members that both layouts share, and `updateView` carries
 * those members to whichever widgets exist. `applyLayout` swaps the layouts as the width changes,
 * so a new layout can be filled without loading again. Home may be destroyed while a coroutine
 * waits, so after a wait they look at a QPointer to it before they touch members. The account menu
 * closes with a key, which `act` turns into a page or an action.
 */
#include "core/home.h"

#include "core/passkey_auth.h"
#include "documents/chat.h"
#include "documents/invoice_review.h"
#include "core/two_step.h"
#include "organisation/team.h"

#include "core/api.h"
#include "core/coming_later.h"
#include "core/desktop_dashboard.h"
#include "core/desktop_shell.h"
#include "core/home_tiles.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/temp_files.h"
#include "core/widgets.h"
#include "getting_started/notice_cards.h"
#include "platform/platform.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// A text in the three languages, kept so that it can be given again after
// a language change.
struct Text {
    // The pointers are not owned. They point at string literals, so a Text can be copied into a
    // lambda or a list that outlives the place where it was written.
    const char* nl;
    const char* en;
    const char* ar;
    QString operator()() const { return l10n::tr(nl, en, ar); }
};

// Each text stands in the order Dutch, English, Arabic. Several are used in more than one place,
// such as `kEmployees` for a sidebar entry and for the title of the payroll page, so a change here
// shows in both.
const Text kMyAccount{"Mijn account", "My account", "حسابي"};
const Text kTeam{"Team en boekhouder", "Team and bookkeeper", "الفريق والمحاسب"};
const Text kControlPanel{"Beheerpaneel", "Control panel", "لوحة التحكم"};
const Text kPasskeys{"Inloggen met vingerafdruk", "Sign in with fingerprint", "تسجيل الدخول ببصمة الإصبع"};
const Text kTwoStep{"Inloggen in twee stappen", "Two-step sign-in", "تسجيل الدخول بخطوتين"};
const Text kSignOut{"Uitloggen", "Sign out", "تسجيل الخروج"};
const Text kDeleteAccount{"Account verwijderen", "Delete account", "حذف الحساب"};
const Text kCancel{"Annuleren", "Cancel", "إلغاء"};
const Text kChat{"AI-boekhouder", "AI accountant", "المحاسب الذكي"};
const Text kRecords{"Mijn administratie", "My records", "سجلاتي"};
const Text kEmployees{"Medewerkers", "Employees", "الموظفون"};
const Text kHandover{"Aan de slag", "Getting started", "البداية"};
const Text kBankConnections{"Bankkoppelingen", "Bank connections", "الاتصالات البنكية"};
const Text kRentDeposit{"Huurwaarborg", "Rent deposit", "تأمين الإيجار"};
const Text kRefresh{"Vernieuwen", "Refresh", "تحديث"};
const Text kAccountAndSettings{"Account en instellingen", "Account and settings", "الحساب والإعدادات"};

// Only a real JSON true counts: null, 1 and the string "true" all give false. The type is tested
// first because `get<bool>` throws on any other type.
bool isTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

// Gives the failure back instead of throwing it, so that the `throw` stays visible where an answer
// is checked. The text is fixed in the language of that moment.
Failure unexpectedAnswer() {
    return Failure(l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                            "رد غير متوقع من الخدمة"));
}

// A page for a screen that a later build brings.
Page* laterPage(const Text& title, const QString& objectName) {
    // The title goes in as a function with its own copy of the Text, so the page can ask for it
    // again in another language and does not depend on the caller's reference.
    auto* page = new ComingLater([title] { return title(); });
    page->setObjectName(objectName);
    return page;
}

// A row of a card or menu: an icon, a title and an optional subtitle.
struct Row {
    // Only points at widgets that live under the parent given to `makeRow`; it frees nothing and
    // must not be kept longer than they live.
    Tile* tile;
    QLabel* title;
    QLabel* subtitle;
};

// Makes the row but puts it in no layout; the caller does that. The labels are named after the
// row, so "document-0" gets "document-0Title" and "document-0Subtitle".
Row makeRow(QWidget* parent, const QString& objectName, const QString& icon, const QColor& color,
            const char* role = "listRow") {
    auto* tile = new Tile(parent);
    tile->setObjectName(objectName);
    tile->setProperty("role", role);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(14);
    auto* iconLabel = new QLabel(tile);
    iconLabel->setPixmap(icons::pixmap(icon, color, 22));
    iconLabel->setFixedSize(24, 24);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = textLabel(tile, QStringLiteral("rowTitle"), objectName + QStringLiteral("Title"));
    auto* subtitle = textLabel(tile, QStringLiteral("small"), objectName + QStringLiteral("Subtitle"));
    // Hidden so that a row without a subtitle keeps no empty line. A caller that sets the text
    // must also show the label.
    subtitle->hide();
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    return {tile, title, subtitle};
}

} // namespace

// The widgets of the narrow layouts, while one is shown.
struct Home::Narrow {
    // QPointers, because the page is deleted while this struct still stands: `applyLayout` sees
    // from the empty root that the narrow page has gone. Fields of the variant that was not built
    // stay null, and the update functions rely on that.
    QPointer<QWidget> root;
    QPointer<QToolButton> refreshButton;
    QPointer<QToolButton> accountButton;
    QPointer<Spinner> spinner;
    QPointer<MessageLine> error;
    // business
    QPointer<QVBoxLayout> consentSlot;
    // Made and removed by `updateBusiness` as the activation status changes, unlike the other
    // fields, which are filled once when the page is built.
    QPointer<DpaConsentCard> consent;
    QPointer<QWidget> welcome;
    QPointer<QLabel> welcomeTitle;
    QPointer<QLabel> welcomeText;
    QPointer<QPushButton> welcomeClose;
    QPointer<QLabel> kicker;
    QPointer<QLabel> name;
    QPointer<QLabel> subtitle;
    QPointer<HomeTiles> tiles;
    QPointer<QLabel> missing;
    // Each label with its text in all three languages, so that `retextNarrow` can translate the
    // rows without knowing them one by one.
    QList<QPair<Text, QPointer<QLabel>>> rowTitles;
    QPointer<QLabel> askTitle;
    QPointer<QWidget> bankRow;
    // personal workspace
    QPointer<QLabel> personalSubtitle;
    QPointer<QLabel> panelTitle;
    QPointer<QLabel> panelText;
    QPointer<QPushButton> photograph;
    QPointer<QPushButton> askDocuments;
    QPointer<QLabel> recent;
    QPointer<QLabel> empty;
    QPointer<QVBoxLayout> documentRows;
    QPointer<QLabel> closingNote;
};

// Sets up the watcher and the language handler before it starts the loads, because each load runs
// at once up to its first wait and `refresh` already calls `updateView` in that stretch. No layout
// exists at that point, so the update functions must cope with missing widgets.
Home::Home(Api& api, Json organization, std::function<void()> onSignedOut, std::function<void()> onOffice,
           QWidget* parent)
    : Page(Bar::none, parent), api_(api), organization_(std::move(organization)),
      onSignedOut_(std::move(onSignedOut)), onOffice_(std::move(onOffice)) {
    setObjectName(QStringLiteral("home"));
    // A first value from the data Home was opened with; `refreshStatus` replaces it with the
    // service's current one.
    const Json& status = json::member(organization_, "activation_status");
    if (!status.is_null())
        activationStatus_ = json::display(status);

    // The layout follows the window's width; it is chosen once Home knows
    // its window (when the root puts it in place, or on the first turn of
    // the event loop when it stands alone).
    watcher_ = new desktop_shell::WidthWatcher(this, [this](bool wide) { applyLayout(wide); });
    // With `this` as its context the call is dropped if Home is destroyed before that turn comes.
    QTimer::singleShot(0, this, [this] { watcher_->check(); });

    // Labels are finished strings once they are in a widget, so a language change has to set them
    // again. The sections are built anew for the same reason, and `updateView` renews the lines
    // that mix text with data.
    l10n::live(this, [this] {
        retextNarrow();
        if (shell_) {
            shell_->setHeader(json::text(organization_, "name"),
                              demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية")) : QString());
            shell_->setSections(sections());
        }
        updateView();
    });

    // None of these is waited for, so they end in any order and each brings its own result to the
    // screen. The providers are loaded for an owner alone, since only an owner has a bank entry
    // that depends on them.
    refresh();
    loadAdmin();
    checkSecurity();
    if (owner())
        loadProviders();
}

// Defined here because destroying `narrow_` needs the full definition of Narrow, which stands in
// this file.
Home::~Home() = default;

// Callers must expect null from both: the shell belongs to the wide layout, and the dashboard is
// made when the shell builds its overview section.
DesktopShell* Home::shell() const { return shell_; }
DesktopDashboard* Home::dashboard() const { return dashboard_; }

QString Home::id() const { return json::display(json::member(organization_, "id")); }
bool Home::personalPilot() const { return json::text(organization_, "legal_form") == QLatin1String("PERSONAL_PILOT"); }
bool Home::owner() const { return json::text(organization_, "role") == QLatin1String("OWNER"); }
bool Home::demo() const { return isTrue(json::member(organization_, "is_demo")); }
// Reads the member that `refreshStatus` renews, whereas the tests above read the organisation as
// it was handed to the constructor. A change of status therefore shows without a new Home, but a
// change of role does not.
bool Home::pending() const { return activationStatus_ == QLatin1String("PENDING_VERIFICATION"); }

// --- loads ------------------------------------------------------------------------

QCoro::Task<> Home::refresh() {
    // Watches over this object during the waits; it becomes null when Home is destroyed.
    QPointer<Home> self(this);
    // Runs alongside and is not waited for. It keeps its own failures to itself, so a failed
    // status request never puts an error on the screen.
    refreshStatus();
    // A count and not a flag, because reloads can overlap. Pressing F5 twice makes it 2; the first
    // answer brings it to 1 and the spinner stays until the second makes it 0.
    ++refreshing_;
    updateView();
    const QString base = QStringLiteral("/organizations/") + Api::segment(id());
    try {
        if (personalPilot()) {
            const Json answer = co_await api_.request(base + QStringLiteral("/documents"));
            if (!self)
                co_return;
            // The shape is checked before anything is stored, so the update functions can rely on
            // an array of objects.
            if (!answer.is_array())
                throw unexpectedAnswer();
            // A single entry that is not an object rejects the whole list, and the list from the
            // last good load stays in place.
            for (const Json& document : answer)
                if (!document.is_object())
                    throw unexpectedAnswer();
            personalDocuments_ = answer;
        } else {
            const Json answer = co_await api_.request(base + QStringLiteral("/owner-overview"));
            if (!self)
                co_return;
            if (!answer.is_object())
                throw unexpectedAnswer();
            overview_ = answer;
        }
        // Cleared on success alone, so an earlier error stays readable while a new attempt is
        // under way.
        errorText_.reset();
    } catch (const std::exception& e) {
        // The figures or documents of the last good load are kept and shown together with the
        // error.
        if (self)
            errorText_ = printedError(e);
    }
    // Needed again here, because the failed request may have ended after Home was destroyed; the
    // catch block only skips its own line then.
    if (!self)
        co_return;
    --refreshing_;
    updateView();
}

// Finds this organisation in the list of all the user's organisations, takes over its activation
// status and decides whether the welcome card is due. Every failure ends it quietly with the
// former status kept.
QCoro::Task<> Home::refreshStatus() {
    QPointer<Home> self(this);
    Json list;
    try {
        list = co_await api_.request(QStringLiteral("/organizations"));
    } catch (...) {
        co_return;
    }
    if (!self || !list.is_array())
        co_return;
    const Json* found = nullptr;
    for (const Json& org : list) {
        // One malformed entry drops the whole answer. The loop goes on after a match so that later
        // entries are checked too; the first match counts.
        if (!org.is_object())
            co_return;
        if (!found && json::display(json::member(org, "id")) == id())
            found = &org;
    }
    // The organisation is no longer in the user's list; what is on the screen stays as it was.
    if (!found)
        co_return;
    const QString status = json::display(json::member(*found, "activation_status"));
    bool candidate = false;
    // Only an activated, real business gets the card; a demo and a personal workspace never reach
    // the stored mark.
    if (status == QLatin1String("ACTIVE") && !personalPilot() && !demo()) {
        try {
            // One mark per organisation, under the same key that `dismissWelcome` writes. Changing
            // the key in one place would bring dismissed cards back.
            const QString key = QStringLiteral("welcome-done:") + id();
            const std::optional<QString> done = co_await platform::registry().secureStore().read(key);
            // No stored value means that the card was never dismissed on this store. If the store
            // cannot be read, the card is left out.
            candidate = !done.has_value();
        } catch (...) {
            candidate = false;
        }
        if (!self)
            co_return;
    }
    // Set after the wait for the store, so that the status and the welcome card change in the same
    // update.
    activationStatus_ = status;
    // A reload never hides a card that is shown.
    showWelcome_ = showWelcome_ || candidate;
    updateView();
}

// Sets a flag and updates no view, because the only place that reads it is the account menu, which
// is built afresh at each opening.
QCoro::Task<> Home::loadAdmin() {
    QPointer<Home> self(this);
    try {
        const Json answer = co_await api_.request(QStringLiteral("/admin/me"));
        if (self && answer.is_object())
            isAdmin_ = isTrue(json::member(answer, "admin"));
    } catch (...) {
        // Not an operator, or no answer: no control panel.
    }
}

// Decides whether the bank entry is offered in the sidebar and in the narrow page. Until the
// answer comes the entry is absent.
QCoro::Task<> Home::loadProviders() {
    QPointer<Home> self(this);
    try {
        const Json answer =
            co_await api_.request(QStringLiteral("/organizations/") + Api::segment(id()) + QStringLiteral("/connections"));
        if (!self)
            co_return;
        const Json& providers = json::path(answer, {"available", "bank", "providers"});
        // An empty list counts as no providers: [] gives false, a list with one entry gives true,
        // and anything but an array gives false.
        hasBankProviders_ = providers.is_array() && !providers.empty();
        // The shell was given its sections before this answer, so it needs the list again;
        // `updateView` below takes care of the narrow page's row.
        if (shell_)
            shell_->setSections(sections());
        updateView();
    } catch (...) {
        // Without an answer no bank connections are offered.
    }
}

// Opens the security setup when the service requires strong sign-in and the user does not have it.
// An answer that fails to arrive opens nothing.
QCoro::Task<> Home::checkSecurity() {
    QPointer<Home> self(this);
    Json answer;
    try {
        answer = co_await api_.request(QStringLiteral("/auth/security"));
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    // Both values must be real booleans to count: with `required` true and `strong` null the page
    // opens, with `required` null it does not.
    if (!isTrue(json::member(answer, "required")) || isTrue(json::member(answer, "strong")) || securityPageOpen_)
        co_return;
    // Set before the wait and cleared after it, so a check that ends in the meantime cannot open a
    // second setup page.
    securityPageOpen_ = true;
    co_await openSecuritySetup(this, api_, true);
    if (!self)
        co_return;
    securityPageOpen_ = false;
    // The loads of the constructor ran before the setup was done, so the data is asked for once
    // more.
    refresh();
}

// Hides the card first, so the click takes effect without waiting for the store. Nothing of Home
// is used after the wait, which is why no QPointer is held here.
QCoro::Task<> Home::dismissWelcome() {
    showWelcome_ = false;
    updateView();
    try {
        const QString key = QStringLiteral("welcome-done:") + id();
        co_await platform::registry().secureStore().write(key, QStringLiteral("1"));
    } catch (...) {
        // The card comes back with the next reload.
    }
}

// --- layouts -----------------------------------------------------------------------

void Home::applyLayout(bool wideWindow) {
    // A personal workspace keeps the narrow page however wide the window is.
    const bool wantWide = wideWindow && !personalPilot();
    // Stops when the right layout is already in place. On the first call `current_` is null, so a
    // narrow window goes on although no shell is wanted and none exists.
    if (current_ && wantWide == bool(shell_))
        return;
    // The new layout is in place before the old one goes, so the count of
    // wide layouts never drops to zero on the way from one to another.
    QWidget* old = current_;
    if (wantWide) {
        desktop();
        current_ = shell_;
    } else {
        current_ = buildNarrow();
    }
    body()->addWidget(current_);
    if (old) {
        // Hidden and taken out of the body before it goes. The deletion is immediate, not left to
        // the event loop, because the test below depends on the old page's pointers being cleared
        // by now.
        old->hide();
        body()->removeWidget(old);
        delete old;
    }
    // From narrow to wide, the root is gone and the struct with it, so the narrow update functions
    // do nothing. From wide to narrow, `buildNarrow` has just put a new struct here with a live
    // root, and it stays.
    if (!narrow_ || !narrow_->root)
        narrow_.reset();
    // New widgets start without data; this fills them from what has already been loaded.
    updateView();
}

// Only makes the shell, as a child of Home; `applyLayout` puts it in the body. The sections come
// with it from the state known now and are set again when the language or the bank providers
// change.
void Home::desktop() {
    shell_ = new DesktopShell(
        json::text(organization_, "name"), demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية")) : QString(),
        sections(), [this] { showAccountMenu(); }, [this] { refresh(); }, this);
}

// Builds the sidebar's entries in their shown order from the role, the legal form and the bank
// providers. It has no memory of earlier calls, so it can be called again whenever one of its
// inputs changes.
QList<DesktopSection> Home::sections() {
    // The builders run later, when a section is opened, and keep this plain pointer. The shell
    // that holds them is a child of Home.
    Home* self = this;
    QList<DesktopSection> list;
    const auto later = [](const Text& title, const QString& id) {
        return [title, id]() -> QWidget* { return laterPage(title, QStringLiteral("section-page-") + id); };
    };
    // A heading is passed only with the first entry of a group, and entries with null follow under
    // it: "purchases" carries Bookkeeping, and "sales" to "journal" pass null. Inserting an entry
    // before the first one of a group means moving the heading to it.
    const auto add = [&](const char* id, const char* icon, const Text& label, int maxWidth, const Text* group) {
        DesktopSection s;
        s.id = QString::fromLatin1(id);
        s.icon = QString::fromLatin1(icon);
        s.label = label();
        s.maxWidth = maxWidth;
        if (group)
            s.group = (*group)();
        // Each entry starts with a page for later; an entry with a real screen replaces the
        // builder right after it is added, as the chat does.
        s.builder = later(label, s.id);
        list.append(s);
    };

    DesktopSection overview;
    overview.id = QStringLiteral("overview");
    overview.icon = QStringLiteral("dashboard");
    overview.label = l10n::tr("Overzicht", "Overview", "نظرة عامة");
    overview.maxWidth = 1400;
    overview.builder = [self]() -> QWidget* {
        auto* dashboard = new DesktopDashboard(
            self->api_, self->id(), json::text(self->organization_, "name"), [self] { self->refresh(); },
            [self](const QString& section) {
                // Looked up at the click and not captured, since the shell is made after this
                // list.
                if (self->shell_)
                    self->shell_->open(section);
            });
        // The order matters: `updateDashboard` returns at once without a dashboard, and notices
        // remembered from a former dashboard would make it skip setting them on this one.
        self->dashboard_ = dashboard;
        self->dashboardNotices_.reset();
        self->updateDashboard();
        return dashboard;
    };
    list.append(overview);

    static const Text bookkeeping{"Boekhouding", "Bookkeeping", "المحاسبة"};
    static const Text reports{"Rapporten", "Reports", "التقارير"};
    static const Text work{"Werk", "Work", "العمل"};
    static const Text organisation{"Organisatie", "Organisation", "المؤسسة"};
    add("purchases", "receipt", {"Inkoopfacturen", "Purchase invoices", "فواتير المشتريات"}, 1480, &bookkeeping);
    add("sales", "pos", {"Verkopen", "Sales", "المبيعات"}, 1480, nullptr);
    add("bankbook", "bank", {"Bank", "Bank", "البنك"}, 1480, nullptr);
    add("ledger", "book", {"Grootboek", "General ledger", "دفتر الأستاذ العام"}, 1480, nullptr);
    add("journal", "list", {"Memoriaal", "Journal", "دفتر اليومية"}, 1480, nullptr);
    add("pnl", "trend", {"Winst en verlies", "Profit and loss", "الأرباح والخسائر"}, 1000, &reports);
    add("balance", "scale", {"Balans", "Balance sheet", "الميزانية العمومية"}, 1000, nullptr);
    add("vat", "percent", {"Btw-aangifte", "VAT return", "إقرار ضريبة القيمة المضافة"}, 1000, nullptr);
    add("books", "sparkles", {"Alles verwerken", "Process everything", "عالج كل شيء"}, 1100, &work);
    add("questions", "forum", {"Vragen", "Questions", "الأسئلة"}, 1100, nullptr);
    add("documents", "archive", {"Documenten", "Documents", "المستندات"}, 1100, nullptr);
    add("chat", "chat", kChat, 900, nullptr);
    // Replaces the builder of the entry added just above, so nothing may be added between the two.
    list.last().builder = [self]() -> QWidget* {
        auto* chat = new Chat(self->api_, self->organization_);
        chat->setObjectName(QStringLiteral("section-page-chat"));
        return chat;
    };
    add("staff", "badge", kEmployees, 1100, &organisation);
    const QString form = json::text(organization_, "legal_form");
    // Only these three legal forms get the partners entry; for any other value, an empty one
    // included, it is left out.
    if (form == QLatin1String("VOF") || form == QLatin1String("MAATSCHAP") || form == QLatin1String("CV"))
        add("partners", "group", {"Vennoten", "Partners", "الشركاء"}, 1100, nullptr);
    add("records", "folder", {"Overige posten", "Other items", "بنود أخرى"}, 1100, nullptr);
    if (owner()) {
        add("handover", "folder-copy", {"Overstappen van boekhouder", "Switching accountant", "تغيير المحاسب"}, 1100,
            nullptr);
        add("deposit", "house", kRentDeposit, 1100, nullptr);
        // False until `loadProviders` has its answer, which then calls for the sections again.
        if (hasBankProviders_)
            add("bank", "link", kBankConnections, 1100, nullptr);
    }
    return list;
}

// Builds the page in three steps: widgets without text, then the part for a personal or a business
// workspace, then the texts through `retextNarrow`. The data comes afterwards from `updateView`,
// called by `applyLayout`.
QWidget* Home::buildNarrow() {
    narrow_ = std::make_unique<Narrow>();
    Narrow& n = *narrow_;
    auto* page = new Page(Bar::none, this);
    page->setObjectName(QStringLiteral("homeNarrow"));
    // Must be set before the parts below are built, since they use the root as the parent of their
    // widgets.
    n.root = page;

    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("homeBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 12, 8);
    barRow->setSpacing(6);
    auto* logo = new QLabel(bar);
    logo->setPixmap(icons::appIcon(32));
    logo->setFixedSize(32, 32);
    auto* brand = new QLabel(QStringLiteral("Kwantel"), bar);
    brand->setObjectName(QStringLiteral("homeBrand"));
    barRow->addWidget(logo);
    barRow->addSpacing(4);
    barRow->addWidget(brand);
    barRow->addStretch(1);
    n.spinner = new Spinner(bar, 18);
    n.spinner->setObjectName(QStringLiteral("refreshing"));
    n.spinner->hide();
    barRow->addWidget(n.spinner);
    barRow->addWidget(l10n::languagePicker(bar));
    // The personal page has no refresh button, but the shortcuts below work in both. The field
    // stays null there, so `retextNarrow` tests it.
    if (!personalPilot()) {
        n.refreshButton = new QToolButton(bar);
        n.refreshButton->setObjectName(QStringLiteral("homeRefresh"));
        n.refreshButton->setAutoRaise(true);
        n.refreshButton->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 22));
        n.refreshButton->setIconSize(QSize(22, 22));
        connect(n.refreshButton, &QToolButton::clicked, this, [this] { refresh(); });
        barRow->addWidget(n.refreshButton);
    }
    n.accountButton = new QToolButton(bar);
    n.accountButton->setObjectName(QStringLiteral("homeAccount"));
    n.accountButton->setAutoRaise(true);
    n.accountButton->setIcon(icons::icon(QStringLiteral("account"), icons::kBrand, 24));
    n.accountButton->setIconSize(QSize(24, 24));
    connect(n.accountButton, &QToolButton::clicked, this, [this] { showAccountMenu(); });
    barRow->addWidget(n.accountButton);
    page->body()->addWidget(bar);

    // The desktop's pull-to-refresh.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F5), QKeySequence(QStringLiteral("Ctrl+R"))}) {
        // Owned by the page and not by Home, so the shortcuts go with the narrow layout and do not
        // pile up when the layouts alternate.
        auto* shortcut = new QShortcut(key, page);
        connect(shortcut, &QShortcut::activated, this, [this] { refresh(); });
    }

    QVBoxLayout* column = page->column(720);
    if (personalPilot())
        buildPersonal(column);
    else
        buildBusiness(column);
    // Comes last, because it sets text only on widgets that already exist.
    retextNarrow();
    return page;
}

// Builds the business part in the order in which it is read from top to bottom. Cards that depend
// on loaded data are made hidden, or get an empty place, and `updateBusiness` decides about them
// later.
void Home::buildBusiness(QVBoxLayout* column) {
    Narrow& n = *narrow_;
    QWidget* parent = n.root;
    if (!demo())
        column->addWidget(new AccountReminders(api_, parent));
    // An empty layout that keeps the consent card's place above the welcome card, so the card can
    // come and go without a search for its position.
    auto* consentSlot = new QVBoxLayout;
    consentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(consentSlot);
    n.consentSlot = consentSlot;

    auto* welcome = new Card(parent);
    welcome->setObjectName(QStringLiteral("welcomeCard"));
    auto* welcomeRow = new QHBoxLayout;
    auto* check = new QLabel(welcome);
    check->setPixmap(icons::pixmap(QStringLiteral("verified"), icons::kBrand, 28));
    auto* welcomeTexts = new QVBoxLayout;
    n.welcomeTitle = textLabel(welcome, QStringLiteral("rowTitle"), QStringLiteral("welcomeTitle"));
    n.welcomeText = textLabel(welcome, QString(), QStringLiteral("welcomeText"));
    welcomeTexts->addWidget(n.welcomeTitle);
    welcomeTexts->addWidget(n.welcomeText);
    n.welcomeClose = new QPushButton(welcome);
    n.welcomeClose->setObjectName(QStringLiteral("welcomeClose"));
    n.welcomeClose->setFlat(true);
    n.welcomeClose->setIcon(icons::icon(QStringLiteral("close"), icons::kMuted, 18));
    welcomeRow->addWidget(check, 0, Qt::AlignTop);
    welcomeRow->addLayout(welcomeTexts, 1);
    welcomeRow->addWidget(n.welcomeClose, 0, Qt::AlignTop);
    welcome->layout()->addLayout(welcomeRow);
    // Hidden until `refreshStatus` has found that the card is due.
    welcome->hide();
    n.welcome = welcome;
    column->addWidget(welcome);
    connect(n.welcomeClose, &QPushButton::clicked, this, [this] { dismissWelcome(); });

    n.kicker = textLabel(parent, QStringLiteral("kicker"), QStringLiteral("overviewKicker"));
    n.name = textLabel(parent, QStringLiteral("title"), QStringLiteral("organizationName"));
    alignLeading(n.name);
    n.subtitle = textLabel(parent, QStringLiteral("muted"), QStringLiteral("organizationSubtitle"));
    column->addSpacing(4);
    column->addWidget(n.kicker);
    column->addWidget(n.name);
    column->addWidget(n.subtitle);

    n.error = new MessageLine(MessageLine::Kind::error, parent);
    n.error->setObjectName(QStringLiteral("homeError"));
    column->addWidget(n.error);

    n.tiles = new HomeTiles(
        api_, id(), [this] { payroll(); }, [this] { records(); }, [this] { refresh(); }, parent);
    column->addWidget(n.tiles);

    n.missing = textLabel(parent, QStringLiteral("muted"), QStringLiteral("missingLine"));
    n.missing->hide();
    column->addWidget(n.missing);

    auto* actions = new Card(parent);
    actions->setObjectName(QStringLiteral("actionCard"));
    actions->layout()->setContentsMargins(6, 6, 6, 6);
    actions->layout()->setSpacing(0);
    // Adds a clickable row to the card. With a label, the row is also listed for translation; with
    // null, the caller keeps the title and its text is set separately, as for the first row.
    const auto addRow = [&](const QString& objectName, const QString& icon, std::function<void()> action,
                            const Text* label) {
        Row row = makeRow(actions, objectName, icon, icons::kBrand);
        actions->layout()->addWidget(row.tile);
        connect(row.tile, &Tile::clicked, this, std::move(action));
        // The Text is copied into the list, together with a pointer to its label.
        if (label)
            n.rowTitles.append({*label, row.title});
        return row;
    };
    Row ask = addRow(QStringLiteral("askAccountant"), QStringLiteral("chat"), [this] { chat(); }, nullptr);
    n.askTitle = ask.title;
    static const Text viewRecords{"Mijn administratie bekijken", "View my records", "اعرض سجلاتي"};
    addRow(QStringLiteral("viewRecords"), QStringLiteral("folder"), [this] { records(); }, &viewRecords);
    // Another role gets none of these rows, and `bankRow` stays null for it, which
    // `updateBusiness` allows for.
    if (owner()) {
        Row bank = addRow(QStringLiteral("bankConnections"), QStringLiteral("link"), [this] { bankConnections(); },
                          &kBankConnections);
        // Hidden from the start, as the providers are not known yet; a later update shows it once
        // there is at least one.
        bank.tile->hide();
        n.bankRow = bank.tile;
        static const Text switching{"Overstappen van een vorige boekhouder", "Switching from a previous accountant",
                                    "الانتقال من محاسب سابق"};
        static const Text deposit{"Huurwaarborg controleren", "Check rent deposit", "تحقق من تأمين الإيجار"};
        addRow(QStringLiteral("handover"), QStringLiteral("folder-copy"), [this] { handover(); }, &switching);
        addRow(QStringLiteral("rentDeposit"), QStringLiteral("house"), [this] { rentDeposit(); }, &deposit);
    }
    column->addWidget(actions);
}

// Builds the personal part: the scan panel, two buttons into the chat and the recent documents. It
// leaves the business fields null, and that is how the shared functions tell the two pages apart.
void Home::buildPersonal(QVBoxLayout* column) {
    Narrow& n = *narrow_;
    QWidget* parent = n.root;
    n.name = textLabel(parent, QStringLiteral("title"), QStringLiteral("organizationName"));
    alignLeading(n.name);
    n.personalSubtitle = textLabel(parent, QStringLiteral("muted"), QStringLiteral("personalSubtitle"));
    column->addWidget(n.name);
    column->addWidget(n.personalSubtitle);

    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("scanPanel"));
    panel->setProperty("role", "notice");
    panel->setProperty("tone", "green");
    auto* panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 14, 16, 14);
    panelRow->setSpacing(14);
    auto* scanner = new QLabel(panel);
    scanner->setPixmap(icons::pixmap(QStringLiteral("scanner"), icons::kBrand, 32));
    auto* panelTexts = new QVBoxLayout;
    n.panelTitle = textLabel(panel, QStringLiteral("rowTitle"), QStringLiteral("scanTitle"));
    n.panelText = textLabel(panel, QString(), QStringLiteral("scanText"));
    panelTexts->addWidget(n.panelTitle);
    panelTexts->addWidget(n.panelText);
    panelRow->addWidget(scanner, 0, Qt::AlignTop);
    panelRow->addLayout(panelTexts, 1);
    column->addWidget(panel);

    n.photograph = primaryButton(parent, QStringLiteral("photographInvoice"));
    n.photograph->setIcon(icons::icon(QStringLiteral("camera"), icons::kOnDark, 20));
    n.askDocuments = new QPushButton(parent);
    n.askDocuments->setObjectName(QStringLiteral("askDocuments"));
    n.askDocuments->setProperty("role", "outlined");
    n.askDocuments->setIcon(icons::icon(QStringLiteral("chat"), icons::kBrand, 20));
    column->addWidget(n.photograph);
    column->addWidget(n.askDocuments);
    // Both buttons open the same chat; this one asks it to start with the camera.
    connect(n.photograph, &QPushButton::clicked, this, [this] { chat(true); });
    connect(n.askDocuments, &QPushButton::clicked, this, [this] { chat(); });

    n.recent = textLabel(parent, QStringLiteral("heading"), QStringLiteral("recentDocuments"));
    column->addSpacing(6);
    column->addWidget(n.recent);
    n.error = new MessageLine(MessageLine::Kind::error, parent);
    n.error->setObjectName(QStringLiteral("homeError"));
    column->addWidget(n.error);
    n.empty = textLabel(parent, QStringLiteral("muted"), QStringLiteral("noDocuments"));
    n.empty->hide();
    column->addWidget(n.empty);
    // A layout of its own, so that `updatePersonal` can empty it and fill it again without
    // touching the widgets around it.
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    column->addLayout(rows);
    n.documentRows = rows;
    n.closingNote = textLabel(parent, QStringLiteral("small"), QStringLiteral("personalNote"));
    column->addSpacing(6);
    column->addWidget(n.closingNote);
}

// Sets every fixed text of the narrow page in the current language, both after building and after
// a language change. One pointer is tested for a group of widgets made together: the welcome title
// also stands for its text and close button, the personal subtitle for the rest of that page. A
// widget made elsewhere needs a test of its own.
void Home::retextNarrow() {
    if (!narrow_)
        return;
    Narrow& n = *narrow_;
    if (n.refreshButton) {
        n.refreshButton->setToolTip(kRefresh());
        n.refreshButton->setAccessibleName(kRefresh());
    }
    if (n.accountButton) {
        n.accountButton->setToolTip(kAccountAndSettings());
        n.accountButton->setAccessibleName(kAccountAndSettings());
    }
    if (n.name)
        n.name->setText(json::text(organization_, "name"));
    if (n.welcomeTitle) {
        n.welcomeTitle->setText(l10n::tr("U bent er klaar voor!", "You are all set!", "كل شيء جاهز!"));
        n.welcomeText->setText(l10n::tr("We hebben alles ontvangen. Vanaf nu zorgen wij voor uw boekhouding.",
                                        "We received everything. From now on we take care of your bookkeeping.",
                                        "استلمنا كل شيء. من الآن فصاعداً نتولى محاسبتك."));
        n.welcomeClose->setToolTip(l10n::tr("Sluiten", "Close", "إغلاق"));
        n.welcomeClose->setAccessibleName(n.welcomeClose->toolTip());
    }
    if (n.kicker) {
        n.kicker->setText(l10n::tr("UW OVERZICHT", "YOUR OVERVIEW", "نظرتك العامة"));
        n.subtitle->setText(demo() ? l10n::t(QStringLiteral("تجربة ببيانات غير حقيقية"))
                                   : l10n::t(QStringLiteral("أرقام هذه المؤسسة فقط")));
    }
    if (n.askTitle)
        n.askTitle->setText(l10n::t(QStringLiteral("اسأل محاسبك")));
    // The const view keeps the loop from detaching the list, which would copy it if it were
    // shared.
    for (const auto& [text, label] : std::as_const(n.rowTitles))
        if (label)
            label->setText(text());
    if (n.personalSubtitle) {
        n.personalSubtitle->setText(l10n::tr("Uw documenten op één plek", "Your documents, in one place",
                                             "مستنداتك في مكان واحد"));
        n.panelTitle->setText(l10n::tr("Scannen. Controleren. Bewaren.", "Scan. Check. Save.", "امسح. تحقّق. احفظ."));
        n.panelText->setText(l10n::tr(
            "Maak een foto of kies een bestand. Kwantel leest het en laat u het resultaat controleren.",
            "Take a photo or choose a file. Kwantel reads it and lets you check the result.",
            "التقط صورة أو اختر ملفاً. يقرؤه Kwantel ويتيح لك التحقق من النتيجة."));
        n.photograph->setText(l10n::tr("Factuur fotograferen", "Photograph invoice", "صوّر فاتورة"));
        n.askDocuments->setText(l10n::tr("Vraag over mijn documenten", "Ask about my documents", "اسأل عن مستنداتي"));
        n.recent->setText(l10n::tr("Recente documenten", "Recent documents", "المستندات الأخيرة"));
        n.empty->setText(l10n::tr("Nog geen documenten. Begin met een foto.", "No documents yet. Start with a photo.",
                                  "لا توجد مستندات بعد. ابدأ بصورة."));
        n.closingNote->setText(l10n::tr(
            "Dit is een persoonlijke proef. Voor zakelijke boekhouding is een aparte, geverifieerde zakelijke "
            "omgeving nodig.",
            "This is a personal trial. Business bookkeeping requires a separate verified business workspace.",
            "هذه تجربة شخصية. تتطلب محاسبة الأعمال مساحة عمل تجارية منفصلة وموثّقة."));
    }
}

// The one place that carries the loaded state to the widgets. It can be called at any time and any
// number of times: before a layout exists, in the middle of a load, or after a failure.
void Home::updateView() {
    if (narrow_ && narrow_->root) {
        if (narrow_->spinner)
            narrow_->spinner->setVisible(refreshing_ > 0);
        // No error is passed on as an empty message, which also removes the text of an earlier
        // one.
        if (narrow_->error)
            narrow_->error->setMessage(errorText_.value_or(QString()));
        if (personalPilot())
            updatePersonal();
        else
            updateBusiness();
    }
    // Outside the test above, because the dashboard belongs to the wide layout, where no narrow
    // page exists.
    updateDashboard();
}

// Brings the business page in line with the current status, summary and providers. It changes only
// what differs for the consent card, and sets the other widgets each time.
void Home::updateBusiness() {
    Narrow& n = *narrow_;
    const bool wantConsent = pending() && owner();
    // Made only when there is none yet, so a reload leaves a card that the user is busy with in
    // place.
    if (wantConsent && !n.consent && n.consentSlot) {
        n.consent = new DpaConsentCard(api_, id(), n.root);
        n.consentSlot->addWidget(n.consent);
    } else if (!wantConsent && n.consent) {
        // `deleteLater` leaves the card alive until control is back in the event loop, so it is
        // hidden at once. The pointer is cleared by hand for the same reason: a following call
        // must not take the old card for a present one.
        n.consent->hide();
        n.consent->deleteLater();
        n.consent = nullptr;
    }
    if (n.welcome)
        n.welcome->setVisible(showWelcome_);
    if (n.tiles)
        n.tiles->setSummary(overview_);
    if (n.missing) {
        // Lets the reference below point at something while no overview has been loaded. Its value
        // is null, which is no object, so the line stays hidden.
        static const Json none;
        const Json& missing = overview_ ? json::member(*overview_, "missing") : none;
        if (missing.is_object()) {
            // With 3 documents and 2 bank lines this reads "Invoices to review: 3 · Open bank
            // entries: 2". The sentence is put together on each update, so it follows both the
            // numbers and the language.
            n.missing->setText(
                l10n::tr("Te controleren facturen: ", "Invoices to review: ", "فواتير للمراجعة: ") +
                json::display(json::member(missing, "unreviewedDocuments")) +
                l10n::tr(" · Open bankposten: ", " · Open bank entries: ", " · حركات بنكية مفتوحة: ") +
                json::display(json::member(missing, "openBankLines")));
        }
        n.missing->setVisible(missing.is_object());
    }
    if (n.bankRow)
        n.bankRow->setVisible(hasBankProviders_);
}

// Throws the document rows away and builds them again from the loaded list, instead of comparing
// old and new.
void Home::updatePersonal() {
    Narrow& n = *narrow_;
    if (!n.documentRows)
        return;
    // After a failed load an empty list says nothing about the user's documents, so the error
    // stands alone.
    n.empty->setVisible(personalDocuments_.empty() && !errorText_);
    // `takeAt` hands over the layout item, which is deleted here, while its widget lives on until
    // the event loop runs. Without the `hide` the old rows would show beside the new ones for that
    // time.
    while (QLayoutItem* item = n.documentRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    int index = 0;
    for (const Json& document : personalDocuments_) {
        // At most five rows, the first five in the order in which the service gave them; nothing
        // is sorted here.
        if (index == 5)
            break;
        Row row = makeRow(n.root, QStringLiteral("document-%1").arg(index), QStringLiteral("document"), icons::kBrand,
                          "tile");
        const QString name = json::text(document, "original_name");
        const QString shown = name.isEmpty() ? l10n::tr("Document", "Document", "مستند") : name;
        row.title->setWordWrap(false);
        // A name wider than 560 pixels ends in an ellipsis on one line, and the tooltip holds the
        // full name.
        row.title->setText(row.title->fontMetrics().elidedText(shown, Qt::ElideRight, 560));
        row.title->setToolTip(plainToolTip(shown));
        // Any other state, a missing one included, is shown as needing a check.
        const bool ready = json::text(document, "ai_state") == QLatin1String("READY_FOR_REVIEW");
        row.subtitle->setText(ready ? l10n::tr("Gelezen · controleer de gegevens", "Read · check the details",
                                               "تمت القراءة · تحقّق من التفاصيل")
                                    : l10n::tr("Moet worden gecontroleerd", "Needs a check", "يحتاج إلى مراجعة"));
        row.subtitle->show();
        const QString documentId = json::display(json::member(document, "id"));
        // The id is captured as a copy, because a reload replaces the list that `document` refers
        // to while the row can still be clicked.
        connect(row.tile, &Tile::clicked, this, [this, documentId] { chat(false, documentId); });
        n.documentRows->addWidget(row.tile);
        ++index;
    }
}

void Home::updateDashboard() {
    if (!dashboard_)
        return;
    dashboard_->setSummary(overview_, errorText_);
    // Whether the consent card is wanted, and whether the account reminders are, as in the narrow
    // page: a waiting owner of a real business gives true and true.
    const std::pair<bool, bool> flags{pending() && owner(), !demo()};
    // The notices are made anew only when a flag changes, for example from true and true to false
    // and true on activation. Doing it on every update would replace the cards while they are in
    // use. After the dashboard is built the member is unset, which equals no pair, so the first
    // call sets them.
    if (dashboardNotices_ != flags) {
        dashboardNotices_ = flags;
        dashboard_->setNotices(desktop_shell::desktopNotices(api_, id(), flags.first, flags.second));
    }
}

// --- openings ----------------------------------------------------------------------

namespace {
// Gives the same page back, so that a page can be made and named within one argument.
Page* named(Page* page, const QString& objectName) {
    page->setObjectName(objectName);
    return page;
}
} // namespace

// Takes over the page: it goes to the nearest navigator, or is deleted here when there is none.
// The caller must not use it afterwards.
QCoro::Task<> Home::openPage(Page* page, bool reload) {
    QPointer<Home> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        co_return;
    }
    co_await navigator->push(page);
    // Comes after the wait, so that the reload picks up what was changed on the page. Home itself
    // may have gone in the meantime.
    if (self && reload)
        refresh();
}

// Opens the chat for the whole organisation, with the camera, or about one document. The home data
// is always loaded again afterwards. Both parameters are taken by value, so the coroutine has its
// own copies.
QCoro::Task<> Home::chat(bool startWithCamera, std::optional<QString> documentId) {
    ChatOptions options;
    options.startWithCamera = startWithCamera;
    options.documentId = documentId;
    auto* page = new Chat(api_, organization_, options);
    page->setObjectName(QStringLiteral("chatPage"));
    // Puts the id on the page as a property, so the page can be told apart from a chat without a
    // document.
    if (documentId)
        page->setProperty("documentId", *documentId);
    co_await openPage(page, true);
}

// The last argument says whether closing the page reloads the home data: yes for the records, the
// bank connections and the rent deposit, no for the employees and the handover.
QCoro::Task<> Home::records() { co_await openPage(laterPage(kRecords, QStringLiteral("recordsPage")), true); }
QCoro::Task<> Home::payroll() { co_await openPage(laterPage(kEmployees, QStringLiteral("payrollPage")), false); }
QCoro::Task<> Home::handover() { co_await openPage(laterPage(kHandover, QStringLiteral("handoverPage")), false); }
QCoro::Task<> Home::bankConnections() {
    co_await openPage(laterPage(kBankConnections, QStringLiteral("bankConnectionsPage")), true);
}
QCoro::Task<> Home::rentDeposit() {
    co_await openPage(laterPage(kRentDeposit, QStringLiteral("rentDepositPage")), true);
}

// --- account menu --------------------------------------------------------------------

QCoro::Task<> Home::showAccountMenu() {
    QPointer<Home> self(this);
    const home_tiles::Sheet body = home_tiles::scrollingSheet(this, QStringLiteral("accountMenu"), 12, 2);
    QDialog* sheet = body.dialog;
    QWidget* content = body.content;
    QVBoxLayout* layout = body.layout;
    layout->addSpacing(8);

    // Shared by the rows' handlers and the code after the wait, so the choice can still be read
    // when the sheet has gone. It stays empty when the sheet is dismissed.
    auto chosen = std::make_shared<QString>();
    // The key is both the row's object name and the value that `act` receives, so "team" gives
    // "menu-team". An empty key makes a row for information only, named "menu-organization", which
    // is connected to nothing.
    const auto entry = [&](const QString& key, const QString& icon, const QString& title, const QString& subtitle,
                           const char* role = "menuRow") {
        Row row = makeRow(content, QStringLiteral("menu-") + (key.isEmpty() ? QStringLiteral("organization") : key), icon,
                          key == QLatin1String("delete") ? icons::kError : icons::kBrand, role);
        row.title->setText(title);
        if (!subtitle.isEmpty()) {
            row.subtitle->setText(subtitle);
            row.subtitle->show();
        }
        layout->addWidget(row.tile);
        if (!key.isEmpty())
            connect(row.tile, &Tile::clicked, sheet, [sheet, chosen, key] {
                *chosen = key;
                sheet->accept();
            });
        return row;
    };

    if (!personalPilot()) {
        Row account = entry(QStringLiteral("account"), QStringLiteral("account"), kMyAccount(),
                            l10n::tr("Naam, e-mail, telefoon, adres en bedrijfsgegevens",
                                     "Name, email, phone, address and business details",
                                     "الاسم والبريد الإلكتروني والهاتف والعنوان وبيانات النشاط التجاري"));
        account.title->setProperty("role", "rowTitleStrong");
    }
    // The personal workspace is tested first, so it is named as such even if it is also marked as
    // a demo.
    const QString kind = personalPilot() ? l10n::tr("Persoonlijke proef", "Personal trial", "تجربة شخصية")
                         : demo()        ? l10n::tr("Demo met voorbeeldgegevens", "Demo with sample data",
                                                    "عرض تجريبي ببيانات نموذجية")
                                         : l10n::tr("Onderneming", "Business", "نشاط تجاري");
    Row org = entry(QString(), QStringLiteral("office"), json::text(organization_, "name"), kind, "menuInfo");
    // This row only says which organisation is open, so it must not react like the entries around
    // it.
    org.tile->setClickable(false);
    alignLeading(org.title);
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    // The entry depends on a callback that Home was given; without one there is no office to go
    // back to.
    if (onOffice_)
        entry(QStringLiteral("office"), QStringLiteral("office"),
              l10n::tr("Mijn kantoor: alle klanten", "My office: all clients", "مكتبي: كل العملاء"), QString());
    if (owner() && !demo())
        entry(QStringLiteral("team"), QStringLiteral("group"), kTeam(),
              l10n::tr("Nodig uw administratiekantoor of medewerkers uit", "Invite your bookkeeping office or staff",
                       "ادعُ مكتب المحاسبة أو الموظفين"));
    if (owner())
        entry(QStringLiteral("export"), QStringLiteral("download"),
              l10n::tr("Mijn administratie downloaden", "Download my books", "نزّل دفاتري"),
              l10n::tr("Alle gegevens en originele documenten (ZIP)", "All records and original documents (ZIP)",
                       "كل السجلات والمستندات الأصلية (ZIP)"));
    // Takes the flag as it is now: a menu opened before the answer has come lacks this entry until
    // the next opening.
    if (isAdmin_)
        entry(QStringLiteral("admin"), QStringLiteral("shield"), kControlPanel(), QString());
    entry(QStringLiteral("passkeys"), QStringLiteral("fingerprint"), kPasskeys(), QString());
    entry(QStringLiteral("twostep"), QStringLiteral("lock"), kTwoStep(), QString());
    entry(QStringLiteral("signout"), QStringLiteral("logout"), kSignOut(), QString());
    Row remove = entry(QStringLiteral("delete"), QStringLiteral("delete"), kDeleteAccount(), QString());
    remove.title->setProperty("role", "rowTitleDanger");
    body.fit(this);

    co_await dialogs::run(sheet);
    // The choice is carried out only after the sheet has closed, so a page or a dialog opens over
    // Home and not under the menu.
    if (!self || chosen->isEmpty())
        co_return;
    act(*chosen);
}

// Carries out a menu choice. The names must match the keys in `showAccountMenu`, since an unknown
// one does nothing. Pages and dialogs are started without waiting for them.
void Home::act(const QString& entry) {
    if (entry == QLatin1String("account"))
        openPage(laterPage(kMyAccount, QStringLiteral("accountPage")), true);
    else if (entry == QLatin1String("office")) {
        // Calling an empty `std::function` throws, so the test is repeated here and does not lean
        // on the menu having left the entry out.
        if (onOffice_)
            onOffice_();
    } else if (entry == QLatin1String("team"))
        openPage(named(new TeamPage(api_, json::display(json::member(organization_, "id"))),
                       QStringLiteral("teamPage")),
                 false);
    else if (entry == QLatin1String("export"))
        exportBooks();
    else if (entry == QLatin1String("admin"))
        openPage(laterPage(kControlPanel, QStringLiteral("adminPanel")), false);
    else if (entry == QLatin1String("passkeys"))
        openPage(named(new PasskeysPage(api_), QStringLiteral("passkeysPage")), false);
    else if (entry == QLatin1String("twostep"))
        openPage(named(new TwoStepPage(api_), QStringLiteral("twoStepPage")), false);
    else if (entry == QLatin1String("signout"))
        confirmLogout();
    else if (entry == QLatin1String("delete"))
        requestDeletion();
}

// Asks first and leaves the signing out itself to `signOut`, which needs no question and no living
// Home.
QCoro::Task<> Home::confirmLogout() {
    QPointer<Home> self(this);
    const QString title = l10n::tr("Uitloggen?", "Sign out?", "تسجيل الخروج؟");
    const QString text = l10n::tr("U kunt later opnieuw inloggen. Uw opgeslagen documenten blijven beschikbaar.",
                                  "You can sign in again later. Your saved documents will remain available.",
                                  "يمكنك تسجيل الدخول مرة أخرى لاحقاً. ستبقى مستنداتك المحفوظة متاحة.");
    QList<dialogs::Choice> choices;
    choices.append({kCancel(), false, false});
    choices.append({kSignOut(), true, true});
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, title, text, choices, true, QStringLiteral("signOutDialog"));
    // Dismissing the dialog gives no answer and Cancel gives false; both leave the user signed in.
    if (!self || !answer || !answer->toBool())
        co_return;
    co_await signOut();
}

QCoro::Task<> Home::signOut() {
    // Once the request is sent, signing out finishes even when Home has gone
    // meanwhile.
    QPointer<Api> api(&api_);
    // A copy, because the member goes with Home while the request is under way.
    const std::function<void()> onSignedOut = onSignedOut_;
    try {
        co_await api_.request(QStringLiteral("/auth/logout"), QStringLiteral("POST"));
    } catch (...) {
        // Signing out locally goes on whatever the service answered.
    }
    // The session is forgotten before the callback runs, so whatever the callback shows next finds
    // the user signed out. The Api is tested too, as it may have gone during the wait.
    if (api)
        api->forgetSessionInMemory();
    if (onSignedOut)
        onSignedOut();
}

// Sends a request for deletion and shows its number. Nothing is deleted here and the user stays
// signed in.
QCoro::Task<> Home::requestDeletion() {
    QPointer<Home> self(this);
    const QString title = kDeleteAccount();
    const QString text = l10n::tr(
        "Vraag verwijdering aan van uw account en persoonsgegevens. Administratie die wettelijk bewaard moet "
        "blijven, wordt apart behandeld. U ontvangt een aanvraagnummer; de verwerking volgt na controle van uw "
        "identiteit.",
        "Request deletion of your account and personal data. Accounting records that must legally be retained are "
        "handled separately. You will receive a request number; processing follows identity verification.",
        "اطلب حذف حسابك وبياناتك الشخصية. تُعالَج السجلات المحاسبية التي يجب الاحتفاظ بها قانوناً بشكل منفصل. "
        "ستتلقى رقم طلب، وتتم المعالجة بعد التحقق من الهوية.");
    QList<dialogs::Choice> choices;
    choices.append({kCancel(), false, false});
    choices.append({l10n::tr("Aanvraag versturen", "Submit request", "أرسل الطلب"), true, true});
    const std::optional<QVariant> answer =
        co_await dialogs::choose(this, title, text, choices, true, QStringLiteral("deleteDialog"));
    // As with signing out, only the confirming choice carries true; a dismissed dialog sends
    // nothing.
    if (!self || !answer || !answer->toBool())
        co_return;
    // The inner braces make a name and a value, so the body is the object {"confirm": true} and
    // not an array.
    const Json body{{"confirm", true}};
    try {
        const Json result =
            co_await api_.request(QStringLiteral("/auth/account-deletion-requests"), QStringLiteral("POST"), body);
        if (!self)
            co_return;
        say(this, l10n::tr("Aanvraag ontvangen", "Request received", "تم استلام الطلب") + QStringLiteral(": ") +
                      json::display(json::member(result, "id")));
    } catch (const std::exception& e) {
        if (self)
            say(this, printedError(e));
    }
}

// Downloads the whole archive into memory, writes it to a temporary folder and hands the file to
// the platform's share sheet. A failure at any of these steps ends in the same message on Home.
QCoro::Task<> Home::exportBooks() {
    QPointer<Home> self(this);
    try {
        const QByteArray bytes =
            co_await api_.download(QStringLiteral("/organizations/") + Api::segment(id()) + QStringLiteral("/export.zip"));
        if (!self)
            co_return;
        // An ISO date and time has the form yyyy-MM-ddThh:mm:ss; its first ten characters are the
        // date, which is free of the colons that some file systems refuse.
        const QString date = QDateTime::currentDateTime().toString(Qt::ISODate).left(10);
        const QString name = QStringLiteral("kwantel-export-") + date + QStringLiteral(".zip");
        // A folder only this user can enter. It stays until the program
        // quits: "Open with" may still be starting when the sheet returns.
        const QString folder = temp_files::newFolder();
        if (folder.isEmpty())
            throw Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                                   "تعذّر تجهيز الملف"));
        QFile file(folder + QLatin1Char('/') + name);
        // A write that stores fewer bytes than the archive has, as on a full disk, counts as a
        // failure, so a cut-off archive is not offered.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw Failure(l10n::tr("Het bestand kon niet worden klaargezet", "The file could not be prepared",
                                   "تعذّر تجهيز الملف"));
        // Closing writes out what is still buffered; the program that opens the file would
        // otherwise find it incomplete.
        file.close();
        platform::registry().shareSheet().shareFile(file.fileName(), QStringLiteral("application/zip"), name);
    } catch (const std::exception& e) {
        if (self)
            say(this, printedError(e));
    }
}

} // namespace kwantel
