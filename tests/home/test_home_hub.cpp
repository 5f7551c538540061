// The home screen as the hub of the program: every tile, row, menu entry,
// sidebar entry and shortcut opens its screen for each kind of organisation,
// role and layout; the overview dashboard's figures; the records export.
#include "core/api.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "core/style.h"
#include "core/temp_files.h"
#include "core/widgets.h"
#include "home/desktop_dashboard.h"
#include "home/desktop_shell.h"
#include "home/home.h"
#include "home/home_tiles.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"
#include "support/text_fit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

using kwantel::AppLanguage;
using kwantel::Home;
using kwantel::Json;
using kwantel::Navigator;

namespace {

// The id 101 must stay in step with the paths in script(), which are all written for organisation
// 101, and with the banner key "books-101-…" checked further down. Role and legal form come from
// the caller because they decide which entries the home screen offers.
Json hubOrganization(const QString& role, const QString& form, bool demo) {
    return Json{{"id", 101},
                {"name", "Bakkerij De Zon"},
                {"role", role.toStdString()},
                {"legal_form", form.toStdString()},
                {"is_demo", demo},
                {"activation_status", "ACTIVE"}};
}

// A window like the root's: a navigation stack and a message area.
struct HubWindow {
    // Held by value, so the navigation stack and the messenger, both made with this window as
    // parent, go when the HubWindow goes. Tests keep it as a local (or reset it early) and so
    // control exactly when the screen disappears.
    QWidget window;
    Navigator* navigator;
    kwantel::Messenger* messenger;
    // Counts calls of the signed-out callback that show() gives to Home. Tests compare it with 0
    // after cancelled dialogs and with 1 after a confirmed sign-out, which also catches a callback
    // that fires twice.
    int signedOut = 0;

    explicit HubWindow(int width) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        messenger = new kwantel::Messenger(&window);
        window.resize(width, 820);
    }
    // Script the answers, and any hold on a route, before calling this, since the loads of a new
    // Home are counted right after it. The callback captures this HubWindow by address, so the
    // object may not be moved or copied while its Home is alive.
    Home* show(kwantel::Api& api, const Json& org) {
        auto* home = new Home(api, org, [this] { ++signedOut; });
        navigator->setBase(home);
        window.show();
        return home;
    }
};

// Wraps an amount in a left-to-right isolate (U+2066) and its closing mark (U+2069), as the labels
// do, so that "€18645,20" keeps its order inside Arabic text. It formats nothing: the caller
// passes the finished amount, as UTF-8 because of the euro sign.
QString euroText(const char* amount) {
    return QChar(0x2066) + QString::fromUtf8(amount) + QChar(0x2069);
}

// What a folder holds (in a run's folder, besides the lock the run holds).
QStringList folderEntries(const QString& folder) {
    // An empty name gives an empty list, because a QDir made from an empty path means the current
    // directory and would list unrelated files. Hidden entries are included so that a leftover
    // whose name starts with a dot is noticed too.
    QStringList entries =
        folder.isEmpty() ? QStringList()
                         : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeAll(QLatin1String(kwantel::temp_files::kLockFileName));
    return entries;
}

using testing::buttonWithText;
using testing::waitForDialog;

} // namespace

// Runs against a scripted local service. Each test scripts answers, shows a Home in a HubWindow
// and then waits for conditions instead of sleeping. Both members are made anew in init() and
// released in cleanup(), so request counts start at zero for each test and each data row.
class HomeHubTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    // Made from the service's base URL and declared after it, so that also by plain member
    // destruction the client goes before the service it talks to.
    std::unique_ptr<kwantel::Api> api;

    // Gives the routes used by most tests their ordinary answers. Answers of one route are served
    // in the order they were scripted, so a test that needs a failure first has to script that
    // failure before calling this, and one that needs a later change scripts it after the first
    // load.
    void script(const Json& org, bool admin, const Json& overview) {
        service->onJson("GET", "/organizations", Json::array({org}));
        service->onJson("GET", "/admin/me", {{"admin", admin}});
        service->onJson("GET", "/auth/security", {{"required", false}, {"strong", true}});
        service->onJson("GET", "/auth/profile", {{"email", "a@b.nl"}, {"emailVerified", true}});
        service->onJson("GET", "/organizations/101/owner-overview", overview);
        // One document is enough for the personal home to lay out "document-0". Its id 9 is what
        // the chat page must carry as documentId when that entry is tapped.
        service->onJson(
            "GET", "/organizations/101/documents",
            Json::array({{{"id", 9}, {"original_name", "bon.jpg"}, {"ai_state", "READY_FOR_REVIEW"}}}));
        // A non-empty list of bank providers makes hasBankProviders() true, which the owner rows
        // of everyEntryOpensItsScreen wait for before looking for the bank entries.
        service->onJson("GET", "/organizations/101/connections",
                        {{"available", {{"bank", {{"providers", {"EB"}}}}}}});
        // The export tests compare these exact bytes with what reached the share sheet. The letter
        // z is no hexadecimal digit, so it ends the escape before it.
        service->on("GET", "/organizations/101/export.zip",
                    httpkit::Response::bytes("PK\x03\x04zip", "application/zip"));
    }

    // The amounts agree with each other: 1800000 bank + 64520 cash = 1864520 cents, and 1864520 -
    // 431000 due - 821220 tax reserve = 612300 withdrawable. The due groups mix good entries with
    // zero, negative, non-numeric, unknown and malformed ones, and dashboardShowsTheOverview
    // spells out which of them survive. Change a number here and the expected texts there change
    // with it.
    static Json knownOverview() {
        return Json{{"asOf", "2026-03-02"},
                    {"bankAndCashCents", 1864520},
                    {"bankCents", 1800000},
                    {"cashCents", 64520},
                    {"knownDueCents", 431000},
                    {"preTaxProfitYearCents", -2550},
                    {"withdrawable",
                     {{"netCents", 612300},
                      {"bankAndCashCents", 1864520},
                      {"knownDueCents", 431000},
                      {"taxReserveCents", 821220}}},
                    {"missing", {{"unreviewedDocuments", 2}, {"openBankLines", 5}}},
                    {"dueGroups", Json::array({{{"key", "VAT"}, {"items", {1, 2, 3}}, {"cents", 250000}},
                                               {{"key", "WAGES"}, {"items", Json::array()}, {"cents", 0}},
                                               {{"key", "PENSION"}, {"items", {1}}, {"cents", -5}},
                                               {{"key", "PAYROLL_TAX"}, {"items", {1}}, {"cents", "abc"}},
                                               {{"key", "SUPPLIER_REVIEW"}, {"cents", "1250"}},
                                               {{"key", "SOMETHING_NEW"}, {"items", {1, 2}}, {"cents", 9}},
                                               {{"key", 7}, {"items", {1}}, {"cents", 100}},
                                               "not a group"})}};
    }

    // Opens the account menu of whichever layout is shown.
    QDialog* openMenu(Home* home) {
        // The wide layout has its account button in the shell and the narrow one has its own,
        // under another name. Whether a shell exists tells the two apart, so call this only after
        // the layout has been built.
        if (home->shell())
            QTest::mouseClick(home->shell()->findChild<QPushButton*>("shellAccount"), Qt::LeftButton);
        else
            QTest::mouseClick(home->findChild<QToolButton*>("homeAccount"), Qt::LeftButton);
        // The menu appears after the click has been handled, so it is waited for. A caller should
        // check the result before using it, as everyEntryOpensItsScreen does.
        return waitForDialog("accountMenu");
    }

  private Q_SLOTS:
    // The fake platform is installed before anything that could use the share sheet, and anew for
    // each test, so shared files and a changed handOver do not carry over. English is set because
    // most expected texts are in English.
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<kwantel::Api>(service->baseUrl(), QStringLiteral("http://127.0.0.1:9"));
    }
    // Runs after each test and data row, when the local HubWindow has already been destroyed. That
    // is why the count of wide shells must be back at 0 here: a shell that outlives its window, or
    // forgets to sign off, fails the test that caused it.
    void cleanup() {
        WAIT_VERIFY(!QApplication::activeModalWidget());
        // The client is released first, while the service it was pointed at still exists.
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(kwantel::desktop_shell::wideShell().value(), 0);
    }

    // Every entry of the home screen for each kind of organisation, role and
    // layout: "entry>target", where the target is "page:NAME" (a page over
    // Home on the root's stack), "section:ID" (the shell shows that section,
    // whose first page is the feature of that id), "dialog:NAME" or "share"
    // (the records export reaches the share sheet). Entries that must not be
    // offered are listed as absent.
    void everyEntryOpensItsScreen_data() {
        // The columns are filled by position in the addRow call at the end and fetched by name in
        // the test. A new column therefore needs a value at the same place in that chain and a
        // QFETCH with the same name and type.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("absent");

        struct Role {
            const char* name;
            const char* role;
            bool admin;
        };
        // Being an administrator is separate from the role in the organisation: the operator is a
        // MANAGER for whom /admin/me answers true. The pair manager and operator thus shows that
        // only that answer brings the admin entry.
        const Role roles[] = {{"owner", "OWNER", false},
                              {"manager", "MANAGER", false},
                              {"reviewer", "REVIEWER", false},
                              {"operator", "MANAGER", true}};
        struct Kind {
            const char* name;
            const char* form;
            bool demo;
        };
        // Business and demo share a legal form and differ only in the demo flag, which takes away
        // the team entry even for an owner. The personal form changes the whole home screen.
        const Kind kinds[] = {{"business", "EENMANSZAAK", false},
                              {"demo", "EENMANSZAAK", true},
                              {"personal", "PERSONAL_PILOT", false}};
        // Three kinds, four roles and two widths give 24 rows. An entry that depends on a
        // condition goes into either the offered or the absent list, so both outcomes are tested
        // and neither is skipped silently.
        for (const Kind& kind : kinds) {
            const bool personal = QLatin1String(kind.form) == QLatin1String("PERSONAL_PILOT");
            for (const Role& role : roles) {
                const bool owner = QLatin1String(role.role) == QLatin1String("OWNER");
                // The account menu is the same in every layout.
                QStringList menu, menuAbsent;
                (personal ? menuAbsent : menu) << "menu-account>page:accountPage";
                (owner && !kind.demo ? menu : menuAbsent) << "menu-team>page:teamPage";
                (owner ? menu : menuAbsent) << "menu-export>share";
                (role.admin ? menu : menuAbsent) << "menu-admin>page:adminPanel";
                // These four are offered for each kind and role. The last two open a confirmation,
                // which the test cancels; nothing may be sent to the service by that.
                menu << "menu-passkeys>page:passkeysPage"
                     << "menu-twostep>page:twoStepPage"
                     << "menu-signout>dialog:signOutDialog"
                     << "menu-delete>dialog:deleteDialog";
                for (const int width : {800, 1280}) {
                    // A personal organisation keeps the narrow home at any width, so at 1280
                    // pixels it is still tested with the narrow entries, while a business at 1280
                    // gets the shell.
                    const bool wide = width >= 1000 && !personal;
                    QStringList entries, absent;
                    if (personal) {
                        entries << "photographInvoice>page:chatPage"
                                << "askDocuments>page:chatPage"
                                << "document-0>page:chatPage";
                        // Nothing follows the ">" of an absent entry because only the part before
                        // it is used. The sign is kept so that both lists have the same form.
                        absent << "homeRefresh>"
                               << "documentsTile>";
                    } else if (!wide) {
                        entries << "documentsTile>page:documentsPage"
                                << "employeesTile>page:payrollPage"
                                << "cashHalf>page:recordsPage"
                                << "withdrawableHalf>dialog:withdrawableSheet"
                                << "askAccountant>page:chatPage"
                                << "viewRecords>page:recordsPage";
                        // Rows for the owner alone. For a manager, reviewer or operator the same
                        // three go to the absent list, where the test proves that they are not
                        // visible.
                        QStringList ownerRows{"bankConnections>page:bankConnectionsPage",
                                              "handover>page:handoverPage",
                                              "rentDeposit>page:rentDepositPage"};
                        (owner ? entries : absent) << ownerRows;
                    } else {
                        // A single arg() call replaces both places marked %1, so "vat" becomes
                        // "nav-vat>section:vat": the sidebar entry and the section it opens share
                        // one id.
                        for (const char* id :
                             {"purchases", "sales", "bankbook", "ledger", "journal", "pnl", "balance", "vat",
                              "books", "questions", "documents", "chat", "staff", "records", "overview"})
                            entries << QStringLiteral("nav-%1>section:%1").arg(QLatin1String(id));
                        for (const char* id : {"handover", "deposit", "bank"})
                            (owner ? entries : absent)
                                << QStringLiteral("nav-%1>section:%1").arg(QLatin1String(id));
                        // The rows that reach this branch are all for the legal form EENMANSZAAK,
                        // for which the sidebar may not offer a partners section.
                        absent << "nav-partners>";
                        // These are controls of the dashboard itself, not of the sidebar. They
                        // lead to the same sections by a second path, except the withdrawable
                        // figure, which opens a sheet over the dashboard.
                        entries << "goto-chat>section:chat"
                                << "goto-purchases>section:purchases"
                                << "goto-bankbook>section:bankbook"
                                << "goto-pnl>section:pnl"
                                << "goto-vat>section:vat"
                                << "stillDocuments>section:documents"
                                << "stillBankLines>section:bankbook"
                                << "figure-withdrawable>dialog:withdrawableSheet";
                    }
                    // The + binds tighter than <<, so the layout's lists and the menu's lists are
                    // joined before they are streamed as one column each.
                    QTest::addRow("%s %s %s", kind.name, role.name, wide ? "wide" : "narrow")
                        << QString::fromLatin1(kind.form) << kind.demo << QString::fromLatin1(role.role)
                        << role.admin << width << entries + menu << absent + menuAbsent;
                }
            }
        }
    }
    // Opens the entries one after another in a single window, so each step has to bring the screen
    // back to its start: pages are popped, dialogs are rejected and the shell is returned to its
    // overview. The absent entries come last, in that same window.
    void everyEntryOpensItsScreen() {
        QFETCH(QString, form);
        QFETCH(bool, demo);
        QFETCH(QString, role);
        QFETCH(bool, admin);
        QFETCH(int, width);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, absent);
        const Json org = hubOrganization(role, form, demo);
        script(org, admin, knownOverview());
        HubWindow h(width);
        Home* home = h.show(*api, org);
        // The request is awaited before the flag is compared. For someone who is no administrator
        // the flag may be false already before the answer, and the next wait would then prove
        // nothing.
        WAIT_COMPARE(service->count("GET", "/admin/me"), 1);
        WAIT_VERIFY(home->isAdmin() == admin);
        if (role == "OWNER")
            WAIT_VERIFY(home->hasBankProviders());
        // An overview is demanded only of the business and demo homes; a personal home passes
        // without one.
        WAIT_VERIFY(home->overview().has_value() || form == "PERSONAL_PILOT");
        // Loads that are still running could add or rebuild controls under the test's clicks, so
        // these are all awaited before the first entry is looked up.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        WAIT_VERIFY(home->findChild<QWidget*>("homeNarrow") || home->shell());

        for (const QString& line : entries) {
            const QString entry = line.section('>', 0, 0);
            // Takes everything after the first ">", so "documentsTile>page:documentsPage" gives
            // the entry "documentsTile" and the target "page:documentsPage".
            const QString target = line.section('>', 1);
            // A guarded pointer, because a closed menu may be deleted at any moment. It then reads
            // as null, which the wait after the click accepts as closed.
            QPointer<QDialog> menu;
            QWidget* control = nullptr;
            if (entry.startsWith("menu-")) {
                menu = openMenu(home);
                QVERIFY2(menu, qPrintable(entry));
            } else if (home->shell()) {
                // The entry before this one may have left the shell in another section, where the
                // dashboard's own controls such as "goto-vat" are not visible.
                home->shell()->open("overview");
            }
            // An entry that a load makes (a document of the list) is there
            // once that load has been laid out.
            QWidget* scope = menu ? static_cast<QWidget*>(menu.data()) : home;
            // The search is part of the awaited condition and is repeated at each attempt, so
            // control ends up pointing at the widget that is there now. Menu entries are sought
            // inside the dialog, the others below Home.
            WAIT_VERIFY2((control = scope->findChild<QWidget*>(entry)) && control->isVisible(),
                         qPrintable(entry));
            // Remembered before the click, because the export may finish at any time after it. The
            // "share" target then asks for exactly one file more than this.
            const int shared = int(testing::shareSheet().files.size());
            QTest::mouseClick(control, Qt::LeftButton);
            if (entry.startsWith("menu-"))
                WAIT_VERIFY(!menu || !menu->isVisible());

            if (target.startsWith("page:")) {
                // Depth counts the pages above Home: 1 means that exactly one page was opened, and
                // after back() it must be 0 again. mid(5) cuts off "page:".
                WAIT_COMPARE(h.navigator->depth(), 1);
                QCOMPARE(h.navigator->top()->objectName(), target.mid(5));
                if (entry == "document-0")
                    QCOMPARE(h.navigator->top()->property("documentId").toString(), QStringLiteral("9"));
                h.navigator->back();
                WAIT_COMPARE(h.navigator->depth(), 0);
            } else if (target.startsWith("section:")) {
                const QString id = target.mid(8);
                // A section opens in its own stack beside the sidebar; nothing
                // covers the shell.
                QCOMPARE(h.navigator->depth(), 0);
                QCOMPARE(home->shell()->selectedId(), id);
                // Looks up the stack that the shell has built for this section. A null result
                // means that the section was selected but never made, which the next check reports
                // with its id.
                Navigator* stack = home->shell()->builtNavigator(id);
                QVERIFY2(stack, qPrintable(id));
                // The overview is the one section whose first page has a name of its own. For
                // others the name follows from the id, as in "section-page-vat" for "vat".
                QCOMPARE(stack->base()->objectName(),
                         id == "overview" ? QStringLiteral("desktopDashboard") : "section-page-" + id);
                QVERIFY(stack->isVisibleTo(home->shell()));
            } else if (target.startsWith("dialog:")) {
                QDialog* dialog = waitForDialog(target.mid(7));
                QVERIFY2(dialog, qPrintable(entry));
                // Cancels the dialog, so that sign-out and account deletion stop at their
                // confirmation. The counts after the loop rely on this.
                dialog->reject();
                WAIT_VERIFY(!QApplication::activeModalWidget());
            } else if (target == "share") {
                // The export is downloaded before it is shared, so the file arrives some time
                // after the click. The subject is checked by its beginning only, as the rest is
                // today's date.
                WAIT_COMPARE(int(testing::shareSheet().files.size()), shared + 1);
                QVERIFY(testing::shareSheet().files.last().subject.startsWith("kwantel-export-"));
            }
            WAIT_VERIFY(!QApplication::activeModalWidget());
        }
        // Cancelled dialogs sent nothing.
        QCOMPARE(service->count("POST", "/auth/logout"), 0);
        // Together with the logout count this shows that opening a confirmation is harmless: the
        // request belongs to the confirming button and not to the menu entry.
        QCOMPARE(service->count("POST", "/auth/account-deletion-requests"), 0);
        QCOMPARE(h.signedOut, 0);

        // Runs after the loop above, when the loads have long ended, so an entry cannot be missing
        // merely because its data had not arrived.
        for (const QString& line : absent) {
            const QString entry = line.section('>', 0, 0);
            if (entry.startsWith("menu-")) {
                QDialog* menu = openMenu(home);
                QVERIFY(menu);
                // A menu entry that is not offered may not exist at all. Outside the menu, below,
                // a control may exist as long as it is hidden, since Home may keep controls that
                // do not apply.
                QVERIFY2(!menu->findChild<QWidget*>(entry), qPrintable(entry));
                menu->reject();
                WAIT_VERIFY(!QApplication::activeModalWidget());
            } else {
                auto* control = home->findChild<QWidget*>(entry);
                QVERIFY2(!control || !control->isVisible(), qPrintable(entry));
            }
        }
    }

    // Signing out from the menu of the wide layout: confirmed, the logout is
    // sent and the session is forgotten even when the service refuses it.
    void signOutFromTheWideMenu() {
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        // The login answer carries both a token and a session cookie, so the end of the test can
        // show that sign-out forgets each of them.
        service->onJson("POST", "/auth/login", {{"token", "tok-1"}}, 200,
                        {{"Set-Cookie", "kw_session=c1; Path=/"}});
        // The refusal is the point of this test: with a status of 500 the callback must still run
        // and the credentials must still go.
        service->onJson("POST", "/auth/logout", {{"message", "GONE"}}, 500);
        // Signs in before Home is shown, and runs the request to its end. Without it the checks
        // that token and cookie are gone would pass without proving anything.
        testing::runTask(api->request("/auth/login", "POST", Json{{"email", "a@b.nl"}}));
        QVERIFY(api->token());
        HubWindow h(1280);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->shell());
        QDialog* menu = openMenu(home);
        QCOMPARE(menu->findChild<QLabel*>("menu-passkeysTitle")->text(),
                 QStringLiteral("Sign in with fingerprint"));
        QCOMPARE(menu->findChild<QLabel*>("menu-signoutTitle")->text(), QStringLiteral("Sign out"));
        QTest::mouseClick(menu->findChild<QWidget*>("menu-signout"), Qt::LeftButton);
        QDialog* confirm = waitForDialog("signOutDialog");
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Sign out?"));
        QTest::mouseClick(buttonWithText(confirm, "Sign out"), Qt::LeftButton);
        // Waits for the callback first. By then the logout has been sent once, and the token and
        // cookie can be read without a further wait.
        WAIT_COMPARE(h.signedOut, 1);
        QCOMPARE(service->count("POST", "/auth/logout"), 1);
        QVERIFY(service->requestsTo("POST", "/auth/logout").at(0).body.isEmpty());
        QVERIFY(!api->token());
        QVERIFY(!api->cookie());
    }

    // An amount on the dashboard is never cut: a figure's caption with two
    // amounts wraps where its card is narrow ("Contant € 1523,00" in Dutch
    // at 1400 pixels), each amount with its word.
    void dashboardAmountsAreNeverCut_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<AppLanguage>("language");
        // Each width is combined with three languages, since the room that a caption needs depends
        // on its words and, for Arabic, on the direction too. The row's name ("1400-nl") also ends
        // up in the name of the picture.
        for (const int width : {1040, 1400})
            for (const auto& [language, code] :
                 {std::pair{AppLanguage::nl, "nl"}, std::pair{AppLanguage::en, "en"},
                  std::pair{AppLanguage::ar, "ar"}})
                QTest::addRow("%d-%s", width, code) << width << language;
    }
    void dashboardAmountsAreNeverCut() {
        QFETCH(int, width);
        QFETCH(AppLanguage, language);
        // Text is measured here, so the program's own style has to be applied: with default fonts
        // and margins a caption could fit that is cut in the real window.
        kwantel::applyStyle(*qApp);
        kwantel::l10n::appLanguage().set(language);
        QGuiApplication::setLayoutDirection(language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
        // Restores the language and direction even when a check returns early. cleanup() does not
        // reset the direction, so without this guard an Arabic row would leave later tests
        // mirrored. It is declared before the window, which is therefore gone by the time it runs.
        const auto english = qScopeGuard([] {
            kwantel::l10n::appLanguage().set(AppLanguage::en);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        });
        Json overview = knownOverview();
        // A balance of more than a thousand million euros makes the caption as wide as it may
        // reasonably get. The parts still add up: 123456636712 + 152300 = 123456789012 cents.
        overview["bankAndCashCents"] = 123456789012;
        overview["bankCents"] = 123456636712;
        overview["cashCents"] = 152300;
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, overview);
        HubWindow h(width);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        WAIT_VERIFY(home->overview().has_value());
        QVERIFY(testing::settle()); // laid out
        auto* card = home->dashboard()->findChild<QWidget*>("figure-bankAndCash");
        auto* caption = card->findChild<QLabel*>("figureCaption");
        // 152300 cents must stand complete at the end of the caption, and the next line rules out
        // an ellipsis anywhere in it.
        QVERIFY(caption->text().endsWith(euroText("€1523,00")));
        QVERIFY(!caption->text().contains(QChar(0x2026)));
        QStringList faults;
        // The check covers the whole dashboard, but only faults that name a figure count here,
        // because this test is about amounts.
        for (const QString& fault : testing::textFaults(home->dashboard()))
            if (fault.contains(QLatin1String("figure")))
                faults << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        testing::shoot(&h.window,
                       QStringLiteral("dashboard-amounts-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // The dashboard's figures from a known overview: the four figures, what
    // is still to process, what is owed (only positive groups, in the
    // service's order) and the date of the figures.
    void dashboardShowsTheOverview() {
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        HubWindow h(1400);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        WAIT_VERIFY(home->overview().has_value());
        kwantel::DesktopDashboard* d = home->dashboard();
        // Looks the label up anew at each call, so the same helper serves again after the language
        // has changed and does not depend on a label surviving that change.
        const auto figure = [d](const char* key, const char* part) {
            return d->findChild<QWidget*>(QStringLiteral("figure-") + key)->findChild<QLabel*>(part)->text();
        };
        QCOMPARE(figure("bankAndCash", "figureLabel"), QStringLiteral("Bank + cash"));
        QCOMPARE(figure("bankAndCash", "figureAmount"), euroText("€18645,20"));
        // The space between word and amount is a no-break space, so a line can break at the dot
        // but not between "Cash" and its amount.
        QCOMPARE(figure("bankAndCash", "figureCaption"), QStringLiteral("Bank\u00A0") +
                                                             euroText("€18000,00") + " · Cash\u00A0" +
                                                             euroText("€645,20"));
        QCOMPARE(figure("withdrawable", "figureLabel"), QStringLiteral("Withdrawable"));
        QCOMPARE(figure("withdrawable", "figureAmount"), euroText("€6123,00"));
        QCOMPARE(figure("withdrawable", "figureCaption"), QStringLiteral("After debts and tax reserve"));
        QCOMPARE(figure("knownDue", "figureLabel"), QStringLiteral("Already owed"));
        QCOMPARE(figure("knownDue", "figureAmount"), euroText("€4310,00"));
        QCOMPARE(figure("knownDue", "figureCaption"), QStringLiteral("VAT, wages and suppliers"));
        QCOMPARE(figure("profit", "figureLabel"), QStringLiteral("Profit this year"));
        // -2550 cents: the minus stands before the euro sign, and the last two digits become the
        // decimals after a comma.
        QCOMPARE(figure("profit", "figureAmount"), euroText("-€25,50"));
        QCOMPARE(figure("profit", "figureCaption"), QStringLiteral("Before income tax"));
        QCOMPARE(d->findChild<QLabel*>("overviewAsOf")->text(), "As of " + euroText("2026-03-02"));
        QCOMPARE(d->findChild<QLabel*>("overviewTitle")->text(), QStringLiteral("Bakkerij De Zon"));

        QVERIFY(d->findChild<QWidget*>("stillToProcess")->isVisible());
        QCOMPARE(d->findChild<QLabel*>("stillDocumentsValue")->text(), QStringLiteral("2"));
        QCOMPARE(d->findChild<QLabel*>("stillBankLinesValue")->text(), QStringLiteral("5"));

        QStringList owed;
        // Rows are numbered from 0 without gaps, so the loop ends at the first number that has no
        // row. A group that is left out must therefore not use up a number.
        for (int i = 0; auto* row = d->findChild<QWidget*>(QStringLiteral("due-%1").arg(i)); ++i)
            owed << row->findChild<QLabel*>(QStringLiteral("due-%1Title").arg(i))->text() + " | " +
                        row->findChild<QLabel*>(QStringLiteral("due-%1Subtitle").arg(i))->text() + " | " +
                        row->findChild<QLabel*>(QStringLiteral("due-%1Value").arg(i))->text();
        // Of the eight entries four remain. VAT has 250000 cents and 3 items; SUPPLIER_REVIEW has
        // its cents as the text "1250" and no items, so 0 items and €12,50; the unknown key and
        // the numeric key 7 both become "Other liabilities". WAGES (0), PENSION (-5), PAYROLL_TAX
        // ("abc") and the bare string are dropped.
        QCOMPARE(owed, (QStringList{"VAT | 3 items | " + euroText("€2500,00"),
                                    "Suppliers (to check) | 0 items | " + euroText("€12,50"),
                                    "Other liabilities | 2 items | " + euroText("€0,09"),
                                    "Other liabilities | 1 items | " + euroText("€1,00")}));
        QVERIFY(!d->findChild<QLabel*>("nothingOwed"));
        // The dashboard shows no tiles of the narrow home.
        QVERIFY(!d->findChild<kwantel::HomeTiles*>());

        // The withdrawable figure explains itself with the same sheet as the tiles.
        QTest::mouseClick(d->findChild<QWidget*>("figure-withdrawable"), Qt::LeftButton);
        QDialog* sheet = waitForDialog("withdrawableSheet");
        QVERIFY(sheet);
        // The sheet shows the reserve of 821220 cents as a deduction, with the minus sign U+2212
        // and a space. That differs from the plain hyphen of a negative figure such as "-€25,50",
        // so euroText() alone is not enough here.
        QCOMPARE(sheet->findChild<QLabel*>("sheetTaxReserve")->text(),
                 QChar(0x2066) + QString(QChar(0x2212)) + " €8212,20" + QChar(0x2069));
        sheet->reject();

        // In Dutch and Arabic; amounts stay left to right.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        // The labels follow the language at once and are compared without waiting. The rows of
        // what is owed are rebuilt a little later, which is why that last comparison waits.
        QCOMPARE(figure("withdrawable", "figureLabel"), QStringLiteral("Opneembaar"));
        QCOMPARE(d->findChild<QLabel*>("goToTitle")->text(), QStringLiteral("Ga naar"));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(figure("bankAndCash", "figureAmount"), euroText("€18645,20"));
        // The rows of what is owed are made again in the new language.
        WAIT_COMPARE(d->findChild<QLabel*>("due-0Title")->text(), QStringLiteral("ضريبة القيمة المضافة"));
    }

    // The withdrawable figure's label, colour and tap by the estimate.
    void dashboardWithdrawable_data() {
        // The first column is JSON text for the overview's "withdrawable" member, so a row can
        // give a number, a text or nothing at all.
        QTest::addColumn<QString>("withdrawable");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<bool>("tappable");
        // One cent below zero is the smallest amount that must switch the label and the colour;
        // the next row, exactly zero, must not.
        QTest::newRow("a shortfall of one cent") << R"({"netCents":-1})"
                                                 << "Shortfall"
                                                 << "-€0,01"
                                                 << "red" << true;
        QTest::newRow("zero") << R"({"netCents":0})"
                              << "Withdrawable"
                              << "€0,00"
                              << "amber" << true;
        // Without "netCents" the amount comes from "cents": 1250 becomes €12,50.
        QTest::newRow("cents without net") << R"({"cents":1250})"
                                           << "Withdrawable"
                                           << "€12,50"
                                           << "amber" << true;
        QTest::newRow("digits as text") << R"({"netCents":"1250"})"
                                        << "Withdrawable"
                                        << "€12,50"
                                        << "amber" << true;
        // The text "12.5" is no whole number of cents, so no amount is shown. The estimate itself
        // is present, though, and the card can still be tapped for its explanation.
        QTest::newRow("not whole") << R"({"netCents":"12.5"})"
                                   << "Withdrawable"
                                   << "—"
                                   << "amber" << true;
        QTest::newRow("none") << "null"
                              << "Withdrawable"
                              << "—"
                              << "amber" << false;
    }
    void dashboardWithdrawable() {
        QFETCH(QString, withdrawable);
        QFETCH(QString, label);
        QFETCH(QString, amount);
        QFETCH(QString, tone);
        QFETCH(bool, tappable);
        Json overview = knownOverview();
        const Json value = kwantel::json::parse(withdrawable.toUtf8());
        // The text "null" stands for an overview without the member, so the key is removed and not
        // set to null.
        if (value.is_null())
            overview.erase("withdrawable");
        else
            overview["withdrawable"] = value;
        // A manager is used, so these rows also show that the figure is not reserved for the
        // owner.
        const Json org = hubOrganization("MANAGER", "EENMANSZAAK", false);
        script(org, false, overview);
        HubWindow h(1280);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        WAIT_VERIFY(home->overview().has_value());
        auto* card = home->dashboard()->findChild<kwantel::Tile*>("figure-withdrawable");
        QCOMPARE(card->findChild<QLabel*>("figureLabel")->text(), label);
        QCOMPARE(card->findChild<QLabel*>("figureAmount")->text(), euroText(amount.toUtf8().constData()));
        QCOMPARE(card->findChild<QLabel*>("figureAmount")->property("tone").toString(), tone);
        QCOMPARE(card->clickable(), tappable);
        QCOMPARE(card->findChild<QLabel*>("figureInfo")->isVisible(), tappable);
        // The click is made in the untappable case as well. Only then do the last two checks mean
        // something: once things have settled, no sheet may have opened.
        QTest::mouseClick(card, Qt::LeftButton);
        if (tappable) {
            QDialog* sheet = waitForDialog("withdrawableSheet");
            QVERIFY(sheet);
            // The warning belongs to a shortfall alone; for zero or an unreadable amount the sheet
            // must come without it.
            QCOMPARE(bool(sheet->findChild<QLabel*>("sheetWarning")), label == "Shortfall");
            sheet->reject();
        }
        QVERIFY(testing::settle());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Before the first overview every figure reads "—" and what is owed
    // says it is loading (not "Nothing outstanding."); a failed reload shows
    // its text above the figures of the last good overview.
    void dashboardBeforeAndAfterAFailure() {
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        // Held before Home is shown, so the request is received and counted but not answered. This
        // keeps the dashboard in its state before the first overview for as long as the checks
        // need.
        service->hold("GET", "/organizations/101/owner-overview");
        HubWindow h(1280);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        kwantel::DesktopDashboard* d = home->dashboard();
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 1);
        // The waiting state has to be consistent as a whole: spinner on, dashes for the figures,
        // no caption, no tap on the withdrawable figure, nothing to process and no date.
        QVERIFY(d->findChild<kwantel::Spinner*>("refreshing")->isVisible());
        for (const char* key : {"bankAndCash", "withdrawable", "knownDue", "profit"})
            QCOMPARE(d->findChild<QWidget*>(QStringLiteral("figure-") + key)
                         ->findChild<QLabel*>("figureAmount")
                         ->text(),
                     euroText("—"));
        QVERIFY(
            !d->findChild<QWidget*>("figure-bankAndCash")->findChild<QLabel*>("figureCaption")->isVisible());
        QVERIFY(!d->findChild<kwantel::Tile*>("figure-withdrawable")->clickable());
        QVERIFY(!d->findChild<QWidget*>("stillToProcess")->isVisible());
        QVERIFY(!d->findChild<QLabel*>("nothingOwed"));
        QVERIFY(d->findChild<QLabel*>("oweLoading"));
        QCOMPARE(d->findChild<QLabel*>("oweLoading")->text(), QStringLiteral("Loading the figures…"));
        QVERIFY(!d->findChild<QLabel*>("overviewAsOf")->isVisible());

        // release() gives the number of requests it let through. Exactly 1 means that no second
        // load was waiting behind the first.
        QCOMPARE(service->release("GET", "/organizations/101/owner-overview"), 1);
        WAIT_VERIFY(home->overview().has_value());
        WAIT_VERIFY(!d->findChild<QLabel*>("oweLoading"));
        WAIT_VERIFY(!d->findChild<kwantel::Spinner*>("refreshing")->isVisible());
        // Scripted only after the good answer has been served, so it is the reload that fails. The
        // error then shows, while €18645,20 from the first load stays.
        service->onJson("GET", "/organizations/101/owner-overview", {{"message", "BROKEN"}}, 500);
        QTest::mouseClick(d->findChild<QPushButton*>("dashboardRefresh"), Qt::LeftButton);
        WAIT_VERIFY(!d->findChild<QLabel*>("homeError")->text().isEmpty());
        QVERIFY(d->findChild<QLabel*>("homeError")->isVisible());
        QCOMPARE(d->findChild<QWidget*>("figure-bankAndCash")->findChild<QLabel*>("figureAmount")->text(),
                 euroText("€18645,20"));
        QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), 2);
    }

    // What was answered in another section shows on the dashboard once Home
    // has reloaded: the card of My books and that of the questions count
    // again, so they say what My books says.
    void dashboardCardsCountAgainAfterARefresh() {
        // The number of things needed is suppliers plus staff, and there is one staff entry each
        // time: status(17, 2) gives 3 and status(14, 0) gives 1. The keys carry the index so that
        // no two suppliers are the same.
        const auto status = [](int questions, int suppliers) {
            Json list = Json::array();
            for (int i = 0; i < suppliers; ++i)
                list.push_back(Json{{"supplier", "KPN"}, {"key", "missing-invoices:" + std::to_string(i)}});
            return Json{
                {"questions", questions},
                {"requests", {{"suppliers", list}, {"staff", Json::array({Json{{"name", "Ahmed"}}})}}},
                {"documents", {{"done", 40}, {"total", 45}}},
                {"bank", {{"total", 212}, {"open", 5}}}};
        };
        // Builds n separate questions. The banner of the questions counts this list, while the
        // card of My books uses the number in the status, so a test has to change both together.
        const auto questions = [](int n) {
            Json list = Json::array();
            for (int i = 0; i < n; ++i)
                list.push_back(Json{{"key", "q-" + std::to_string(i)},
                                    {"kind", "VEHICLE"},
                                    {"group", "BOOKS"},
                                    {"facts", Json::object()}});
            return list;
        };
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        service->onJson("GET", "/organizations/101/autopilot/status", status(17, 2));
        service->onJson("GET", "/organizations/101/questions", questions(17));
        HubWindow h(1280);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        kwantel::DesktopDashboard* d = home->dashboard();
        // Both helpers search again at each call, since a reload may replace the cards and leave
        // an older pointer dangling.
        const auto booksLine = [d] { return d->findChild<QLabel*>("booksBannerText")->text(); };
        const auto questionsTitle = [d] {
            return d->findChild<QWidget*>("questionsBanner")->findChild<QLabel*>("bannerTitle")->text();
        };
        WAIT_COMPARE(booksLine(), QStringLiteral("17 questions · 3 things needed from you"));
        WAIT_COMPARE(questionsTitle(), QStringLiteral("17 questions about your books"));

        // Three answers elsewhere, then Refresh.
        service->onJson("GET", "/organizations/101/autopilot/status", status(14, 0));
        service->onJson("GET", "/organizations/101/questions", questions(14));
        // Taken just before the click, so the later comparison shows that one Refresh asks for the
        // status exactly once more, however many loads came before.
        const int statusLoads = service->count("GET", "/organizations/101/autopilot/status");
        QTest::mouseClick(d->findChild<QPushButton*>("dashboardRefresh"), Qt::LeftButton);
        WAIT_COMPARE(booksLine(), QStringLiteral("14 questions · 1 things needed from you"));
        WAIT_COMPARE(questionsTitle(), QStringLiteral("14 questions about your books"));
        QCOMPARE(service->count("GET", "/organizations/101/autopilot/status"), statusLoads + 1);

        // A reload that fails leaves the cards as they were.
        service->onJson("GET", "/organizations/101/owner-overview", {{"message", "BROKEN"}}, 500);
        // A new status is made ready as well. If the cards were counted again in spite of the
        // failed overview, they would read 2 questions and the last check would notice.
        service->onJson("GET", "/organizations/101/autopilot/status", status(2, 0));
        QTest::mouseClick(d->findChild<QPushButton*>("dashboardRefresh"), Qt::LeftButton);
        WAIT_VERIFY(!d->findChild<QLabel*>("homeError")->text().isEmpty());
        // The error text alone is not enough to wait for: a request from the cards could still be
        // on its way and change the line after it was compared.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(booksLine(), QStringLiteral("14 questions · 1 things needed from you"));
    }

    // The dashboard's cards ask for their figures once on landing (not once
    // more when the first overview arrives); Refresh and a return to the
    // overview from another section ask once again each.
    void dashboardCardsCountOncePerLoad() {
        const QString status = QStringLiteral("/organizations/101/autopilot/status");
        const QString questions = QStringLiteral("/organizations/101/questions");
        const QString overview = QStringLiteral("/organizations/101/owner-overview");
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        service->onJson("GET", status, {{"questions", 2}, {"documents", {{"done", 1}, {"total", 2}}}});
        service->onJson("GET", questions, Json::array({Json{{"key", "q-1"}, {"kind", "VEHICLE"}}}));
        HubWindow h(1280);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard() && home->overview().has_value());
        // Waiting until nothing is under way makes the counts final. A second round of requests
        // set off by the arriving overview would be included in them.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(service->count("GET", overview), 1);
        QCOMPARE(service->count("GET", status), 1);
        QCOMPARE(service->count("GET", questions), 1);

        QTest::mouseClick(home->dashboard()->findChild<QPushButton*>("dashboardRefresh"), Qt::LeftButton);
        WAIT_COMPARE(service->count("GET", overview), 2);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(service->count("GET", status), 2);
        QCOMPARE(service->count("GET", questions), 2);

        home->shell()->open("documents");
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Read again here and not assumed to be 2, because the documents section may make requests
        // of its own. The return to the overview must add exactly one to each.
        const int statusBefore = service->count("GET", status);
        const int questionsBefore = service->count("GET", questions);
        home->shell()->open("overview");
        WAIT_COMPARE(service->count("GET", overview), 3);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(service->count("GET", status), statusBefore + 1);
        QCOMPARE(service->count("GET", questions), questionsBefore + 1);
    }

    // When the first overview fails nothing is known of what is owed: the
    // card says so (never "Nothing outstanding.") and offers to load again,
    // which shows what is owed once the overview arrives.
    void dashboardWhoseFirstOverviewFailed() {
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        // Comes before script(), whose good overview is then the second answer of this route: the
        // first load fails and "Try again" succeeds.
        service->onJson("GET", "/organizations/101/owner-overview", {{"message", "BROKEN"}}, 500);
        script(org, false, knownOverview());
        HubWindow h(1280);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        kwantel::DesktopDashboard* d = home->dashboard();
        WAIT_VERIFY(!d->findChild<QLabel*>("homeError")->text().isEmpty());
        QVERIFY(!home->overview().has_value());
        // Loading must give way to "not known". The two other texts are checked with it, because
        // an empty list must not be read as a debt of nothing.
        WAIT_VERIFY(!d->findChild<QLabel*>("oweLoading"));
        QVERIFY(!d->findChild<QLabel*>("nothingOwed"));
        auto* unknown = d->findChild<QLabel*>("oweUnknown");
        auto* retry = d->findChild<QPushButton*>("oweRetry");
        QVERIFY(unknown && retry);
        QVERIFY(unknown->isVisible());
        QCOMPARE(unknown->text(), QStringLiteral("Not known: the figures could not be loaded."));
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        // The same two widgets are read again after the change of language, so they have to be
        // translated in place and not replaced.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(unknown->text(), QStringLiteral("Niet bekend: de cijfers konden niet worden geladen."));
        QCOMPARE(retry->text(), QStringLiteral("Opnieuw proberen"));
        QVERIFY(!d->findChild<QLabel*>("nothingOwed"));
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        // The pictures resize the window (the narrow home at 420): the wide
        // one is looked up again afterwards.
        testing::shoot(&h.window, QStringLiteral("dashboard-first-overview-failed"));
        h.window.resize(1280, 820);
        WAIT_VERIFY(home->dashboard() && home->dashboard()->isVisible());
        // Pointers from before the pictures may belong to a dashboard that the narrow layout has
        // replaced, so all three are looked up again before use.
        d = home->dashboard();
        unknown = d->findChild<QLabel*>("oweUnknown");
        retry = d->findChild<QPushButton*>("oweRetry");
        QVERIFY(retry->isVisible());

        QTest::mouseClick(retry, Qt::LeftButton);
        WAIT_VERIFY(home->overview().has_value());
        // One failed load and one good one. More would mean that "Try again" starts several loads
        // at once.
        QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), 2);
        WAIT_VERIFY(d->findChild<QWidget*>("due-0"));
        // The text and the button are hidden and not deleted once the figures are known; the
        // checks read them through the pointers taken before the click.
        QVERIFY(!unknown->isVisible());
        QVERIFY(!retry->isVisible());
        WAIT_VERIFY(d->findChild<QLabel*>("homeError")->text().isEmpty());
    }

    // The buttons that reload the overview wait for the reload they start:
    // disabled while it runs, the focus kept (not passed on to the next
    // control), and enabled with the focus back once it has ended.
    void reloadButtonsWaitForTheReload_data() {
        // The failing row is needed for "Try again", which is there only as long as no overview
        // has arrived. It also shows that a button comes back after a reload that fails.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("failing");
        QTest::newRow("dashboard's Refresh") << 1280 << "dashboardRefresh" << false;
        QTest::newRow("Try again") << 1280 << "oweRetry" << true;
        QTest::newRow("narrow Refresh") << 800 << "homeRefresh" << false;
    }
    void reloadButtonsWaitForTheReload() {
        QFETCH(int, width);
        QFETCH(QString, name);
        QFETCH(bool, failing);
        const QString overview = QStringLiteral("/organizations/101/owner-overview");
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        // "Try again" shows while no overview has loaded: the first load and
        // the one it starts fail.
        if (failing)
            for (int i = 0; i < 2; ++i)
                service->onJson("GET", overview, {{"message", "BROKEN"}}, 500);
        script(org, false, knownOverview());
        HubWindow h(width);
        Home* home = h.show(*api, org);
        WAIT_COMPARE(service->count("GET", overview), 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Several buttons may bear the same name, so the visible one is taken. The search is
        // repeated until the layout has made it.
        QAbstractButton* button = nullptr;
        WAIT_VERIFY((button = [home, name]() -> QAbstractButton* {
            for (QAbstractButton* b : home->findChildren<QAbstractButton*>(name))
                if (b->isVisible())
                    return b;
            return nullptr;
        }()));
        QVERIFY(button->isEnabled());
        // Focus is given only in an active window, so the window is activated and awaited first.
        // Otherwise the focus checks would fail for a reason outside the program.
        h.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window, testing::waitBudget()));
        button->setFocus();
        QVERIFY(button->hasFocus());

        // Holding the answer keeps the reload running, so the disabled state can be examined
        // without a race. The space bar is used because it needs the focus that this test follows.
        service->hold("GET", overview);
        QTest::keyClick(button, Qt::Key_Space);
        WAIT_COMPARE(service->count("GET", overview), 2);
        QVERIFY(!button->isEnabled());
        QWidget* focused = QApplication::focusWidget();
        // While its button is disabled the focus may rest nowhere or on the window itself. On a
        // neighbouring control the next press of the space bar would trigger something else.
        QVERIFY(!focused || focused == &h.window);
        // A second press starts nothing.
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", overview), 2);

        QCOMPARE(service->release("GET", overview), 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        WAIT_VERIFY(button->isEnabled());
        QVERIFY(button->isVisible());
        // The focus must return by itself once the button is enabled again; the test does not set
        // it a second time.
        WAIT_VERIFY(button->hasFocus());
        // The reload of the failing row fails as well, so there is still no overview then. In the
        // other rows the first load has already given one.
        QCOMPARE(home->overview().has_value(), !failing);
    }

    // The "My books" card of the tiles is made anew exactly when the date of
    // the overview changes.
    void booksBannerFollowsTheOverviewDate() {
        // The neighbours are shared by the whole program. They are copied first and changed in the
        // copy, so that the guard below can put back exactly what was there.
        const kwantel::Neighbours saved = kwantel::features::neighbours();
        kwantel::Neighbours with = saved;
        int made = 0;
        QStringList refreshed;
        with.booksBanner = [&made](kwantel::Api&, const QString&, std::function<void()> onChanged,
                                   QWidget* parent) -> QWidget* {
            ++made;
            auto* banner = new QPushButton(QStringLiteral("My books"), parent);
            banner->setObjectName(QStringLiteral("booksBanner"));
            QObject::connect(banner, &QPushButton::clicked, banner, [onChanged] { onChanged(); });
            return banner;
        };
        kwantel::features::setNeighbours(with);
        // The factory refers to the local counter by reference. The guard is declared after that
        // counter and before the window, so the window goes first, then the factory, and the
        // counter last.
        const auto restore = qScopeGuard([&saved] { kwantel::features::setNeighbours(saved); });

        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        HubWindow h(800);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->overview().has_value());
        auto* tiles = home->findChild<kwantel::HomeTiles*>();
        WAIT_VERIFY(tiles->booksBanner());
        QCOMPARE(made, 2); // before the overview, and for its date
        // The key is built from the organisation's id and the "asOf" date. A new date gives a new
        // key, and with it a new card.
        QCOMPARE(tiles->booksBanner()->property("bannerKey").toString(),
                 QStringLiteral("books-101-2026-03-02"));
        // It stands first among the tiles.
        auto* column = qobject_cast<QVBoxLayout*>(tiles->layout());
        // Checks the position through the layouts: the first item of the column is itself a
        // layout, and its first widget has to be the banner.
        QCOMPARE(column->itemAt(0)->layout()->itemAt(0)->widget(), tiles->booksBanner());

        // The same date: the card stays; a closed "My books" reloads Home.
        QTest::mouseClick(tiles->booksBanner(), Qt::LeftButton);
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 2);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(made, 2);
        Json next = knownOverview();
        next["asOf"] = "2026-03-03";
        service->onJson("GET", "/organizations/101/owner-overview", next);
        QTest::mouseClick(home->findChild<QToolButton*>("homeRefresh"), Qt::LeftButton);
        // The date has moved on by one day, so exactly this reload must make a third card, with
        // the new date in its key.
        WAIT_COMPARE(made, 3);
        QCOMPARE(tiles->booksBanner()->property("bannerKey").toString(),
                 QStringLiteral("books-101-2026-03-03"));
    }

    // The name of the records export carries the computer's own date, also
    // in the hour after midnight in the Netherlands (when the date in UTC is
    // still the day before) and in a zone where the Dutch date differs.
    void exportFileName_data() {
        // The instants are given in UTC and the expected names follow from the zone: Amsterdam is
        // one hour ahead in winter and two in summer.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("name");
        // 22:59:59 UTC plus one hour is 23:59:59 on the same day, so the name still carries the
        // 16th. One hour later, in the next row, it is the 17th in Amsterdam but not yet in UTC.
        QTest::newRow("Amsterdam winter 23:59") << "Europe/Amsterdam"
                                                << "2026-12-16T22:59:59Z"
                                                << "kwantel-export-2026-12-16.zip";
        QTest::newRow("Amsterdam winter 00:59") << "Europe/Amsterdam"
                                                << "2026-12-16T23:59:59Z"
                                                << "kwantel-export-2026-12-17.zip";
        QTest::newRow("Amsterdam winter 01:00") << "Europe/Amsterdam"
                                                << "2026-12-17T00:00:00Z"
                                                << "kwantel-export-2026-12-17.zip";
        // Two hours ahead in summer: 22:59 UTC on 30 June is 00:59 on 1 July, so the month changes
        // too.
        QTest::newRow("Amsterdam summer 00:59") << "Europe/Amsterdam"
                                                << "2026-06-30T22:59:00Z"
                                                << "kwantel-export-2026-07-01.zip";
        QTest::newRow("Amsterdam summer 01:00") << "Europe/Amsterdam"
                                                << "2026-06-30T23:00:00Z"
                                                << "kwantel-export-2026-07-01.zip";
        QTest::newRow("UTC at 00:59 Dutch") << "UTC"
                                            << "2026-12-16T23:59:00Z"
                                            << "kwantel-export-2026-12-16.zip";
        // New York is five hours behind in December, where midnight UTC is 19:00 on the day
        // before. The name follows that zone and not the Dutch date.
        QTest::newRow("New York at 01:00 Dutch") << "America/New_York"
                                                 << "2026-12-17T00:00:00Z"
                                                 << "kwantel-export-2026-12-16.zip";
    }
    void exportFileName() {
        QFETCH(QString, zone);
        QFETCH(QString, utc);
        QFETCH(QString, name);
        // The trailing Z makes this an instant in UTC. Without it the text would be read in the
        // computer's own zone, and the rows would depend on where they run.
        const QDateTime instant = QDateTime::fromString(utc, Qt::ISODate);
        QVERIFY(instant.isValid());
        const QTimeZone tz(zone.toLatin1());
        QVERIFY(tz.isValid());
        QCOMPARE(Home::exportFileName(instant, tz), name);
        // The zone of the computer is the default.
        QCOMPARE(Home::exportFileName(instant), Home::exportFileName(instant, QTimeZone::systemTimeZone()));
    }

    // The export arrives whole in a folder only this user can enter, is
    // offered to the share sheet and removed after sharing; a file handed to
    // another program stays until the program quits.
    void exportIsSharedAndRemoved() {
        // Clears what earlier exports may have left, so the checks for an empty run folder speak
        // of this test alone.
        kwantel::temp_files::removeAll();
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        HubWindow h(800);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->overview().has_value());
        // The date is taken before and after the export. If midnight passes in between, either
        // name is right and the test does not fail by chance.
        const QString before = Home::exportFileName(QDateTime::currentDateTime());
        testing::runTask(home->exportBooks());
        const QString after = Home::exportFileName(QDateTime::currentDateTime());
        QCOMPARE(testing::shareSheet().files.size(), 1);
        // A reference into the share sheet's list, so it is used only before the second export
        // adds another entry and may move the first.
        const auto& file = testing::shareSheet().files.at(0);
        QVERIFY(file.subject == before || file.subject == after);
        QVERIFY(file.path.endsWith("/" + file.subject));
        QCOMPARE(file.mimeType, QStringLiteral("application/zip"));
        QCOMPARE(file.bytes, QByteArray("PK\x03\x04zip"));
        QVERIFY(file.path.startsWith(kwantel::temp_files::runFolder() + "/"));
        // The six rights of group and others. Masked with these, the permissions of a private
        // folder must leave nothing.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(kwantel::temp_files::runFolder()).permissions() & others, QFile::Permissions());
        QCOMPARE(service->requestsTo("GET", "/organizations/101/export.zip").size(), 1);
        // Saved or cancelled: nothing is left behind.
        QVERIFY(!QFileInfo::exists(QFileInfo(file.path).absolutePath()));
        QCOMPARE(folderEntries(kwantel::temp_files::runFolder()), QStringList());

        // Opened with another program: it stays, in its private folder, until
        // the program quits.
        testing::shareSheet().handOver = true;
        testing::runTask(home->exportBooks());
        QCOMPARE(testing::shareSheet().files.size(), 2);
        // The second file, copied as a string so that it can still be used after the files have
        // been removed.
        const QString kept = testing::shareSheet().files.at(1).path;
        QVERIFY(QFile::exists(kept));
        QCOMPARE(QFileInfo(QFileInfo(kept).absolutePath()).permissions() & others, QFile::Permissions());
        // Does what happens when the program quits, and so ends the life of a file that was handed
        // to another program.
        kwantel::temp_files::removeAll();
        QVERIFY(!QFile::exists(kept));
    }

    // A refused or cut-off download shows its error, offers nothing and
    // leaves no file; while it runs the home screen says so.
    void failedExportShowsItsError() {
        kwantel::temp_files::removeAll();
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        // The first answer of a route is the first one scripted.
        service->on("GET", "/organizations/101/export.zip", httpkit::Response::json("{}", 403));
        script(org, false, knownOverview());
        // The refused answer is held back, so that the status line and the spinner can be seen
        // while the download is still running.
        service->hold("GET", "/organizations/101/export.zip");
        HubWindow h(800);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->overview().has_value());
        // The spinner is also used by ordinary loads. Waiting until these are over makes sure that
        // the one seen below belongs to the export.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QDialog* menu = openMenu(home);
        QTest::mouseClick(menu->findChild<QWidget*>("menu-export"), Qt::LeftButton);
        WAIT_COMPARE(service->count("GET", "/organizations/101/export.zip"), 1);
        auto* status = home->findChild<QLabel*>("exportStatus");
        WAIT_VERIFY(status->isVisible());
        QVERIFY(status->toolTip().startsWith("Downloading your books"));
        QVERIFY(home->findChild<kwantel::Spinner*>("refreshing")->isVisible());
        QCOMPARE(service->release("GET", "/organizations/101/export.zip"), 1);
        // The status code of the answer has to appear in the message. It comes through the
        // window's message area, after which the status line must be hidden again.
        WAIT_COMPARE(h.messenger->lastText(), QStringLiteral("Exception: Download failed (403)"));
        QVERIFY(!status->isVisible());
        QCOMPARE(testing::shareSheet().files.size(), 0);
        QCOMPARE(folderEntries(kwantel::temp_files::runFolder()), QStringList());
    }

    // Home closed while the export downloads: nothing is offered, nothing is
    // shown and nothing is left behind.
    void exportOfAClosedHomeIsDropped() {
        kwantel::temp_files::removeAll();
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        service->hold("GET", "/organizations/101/export.zip");
        // On the heap, so that window and Home can be destroyed in the middle of the test while
        // the fixture's client lives on.
        auto h = std::make_unique<HubWindow>(800);
        Home* home = h->show(*api, org);
        WAIT_VERIFY(home->overview().has_value());
        // The task is kept in a local variable beyond the life of Home, so the export is still
        // there to go on when its answer arrives.
        auto task = home->exportBooks();
        WAIT_COMPARE(service->count("GET", "/organizations/101/export.zip"), 1);
        // Destroys Home while its download waits for an answer. From here on home is dangling and
        // must not be used.
        h.reset();
        QCOMPARE(service->release("GET", "/organizations/101/export.zip"), 1);
        // Gives a continuation that wrongly goes on the time to do its harm, so that the checks
        // for no shared file and an empty folder are worth something.
        QVERIFY(testing::settle());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(testing::shareSheet().files.size(), 0);
        QCOMPARE(folderEntries(kwantel::temp_files::runFolder()), QStringList());
    }

    // On a wide window the figures keep a readable width: four beside each
    // other, none wider than a quarter of the overview's column.
    void dashboardKeepsAReadableWidth_data() {
        // At 1000 pixels the shell is shown but the four figures do not fit in one row; from 1400
        // on they do. The 2400 row shows that the column stops growing.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRow");
        QTest::newRow("1000") << 1000 << false;
        QTest::newRow("1400") << 1400 << true;
        QTest::newRow("2400") << 2400 << true;
    }
    void dashboardKeepsAReadableWidth() {
        QFETCH(int, width);
        QFETCH(bool, oneRow);
        const Json org = hubOrganization("OWNER", "EENMANSZAAK", false);
        script(org, false, knownOverview());
        HubWindow h(width);
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->dashboard());
        WAIT_VERIFY(home->overview().has_value());
        QVERIFY(testing::settle());
        kwantel::DesktopDashboard* d = home->dashboard();
        QWidget* first = d->findChild<QWidget*>("figure-bankAndCash");
        QWidget* last = d->findChild<QWidget*>("figure-profit");
        // Compares the height of the first and the last figure in the dashboard's own coordinates.
        // Equal values mean that all four stand in one row.
        QCOMPARE(first->mapTo(d, QPoint()).y() == last->mapTo(d, QPoint()).y(), oneRow);
        QVERIFY(d->width() <= 1400);
        // The column is at most 1400 pixels wide: two figures in a row give at most 700 each, four
        // at most 350.
        QVERIFY(first->width() <= 1400 / 2);
        if (oneRow)
            QVERIFY(first->width() <= 1400 / 4);
        // The figures fit their amounts.
        auto* amount = first->findChild<QLabel*>("figureAmount");
        // Compares the label's width with what its text needs in its own font, so that the limit
        // on the width is not met by cutting the amount.
        QVERIFY(amount->width() >= amount->fontMetrics().horizontalAdvance(amount->text()));
    }
};

// Registers the class with the test runner. Because the class with Q_OBJECT stands in this source
// file and not in a header, its generated moc file has to be included after it.
KWANTEL_TEST(HomeHubTest)
#include "test_home_hub.moc"
