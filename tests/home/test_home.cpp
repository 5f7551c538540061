// The home screen: its loads and who sends which, the layout by the window's
// width, the welcome card and its stored flag, the reloads after the pages it
// opens, the account menu, sign-out and the notice cards it places.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "core/temp_files.h"
#include "core/widgets.h"
#include "getting_started/notice_cards.h"
#include "home/desktop_dashboard.h"
#include "home/desktop_shell.h"
#include "home/home.h"
#include "home/home_tiles.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using kwantel::AppLanguage;
using kwantel::Home;
using kwantel::Json;
using kwantel::Navigator;

namespace {

// Drives the home screen and its cash tiles as a user would, by clicks, keys and window sizes,
// against a scripted HTTP service. A HomeTest starts with a new service and Api, scripts the
// answers, puts a Home on the Harness's navigation stack and then compares widgets and request
// counts. Answers queue per route in the order they are scripted, so a test wanting a special
// first answer scripts it before script(). Where a request must not be sent, the tests first wait
// until none is under way. HomeTilesTest checks the tiles without a home around them.
Json organization(int id, const char* role = "OWNER", const char* form = "EENMANSZAAK", bool demo = false,
                  const char* status = "ACTIVE") {
    return Json{{"id", id},           {"name", "Bakkerij De Zon"}, {"role", role},
                {"legal_form", form}, {"is_demo", demo},           {"activation_status", status}};
}

// The default of 1864520 cents is shown as €18645,20. Tests that reload pass another amount, so
// that old and new figures can be told apart.
Json overview(std::int64_t bankAndCash = 1864520) {
    return Json{{"asOf", "2026-03-02"},
                {"bankAndCashCents", bankAndCash},
                {"withdrawable", {{"netCents", 612300}}},
                {"missing", {{"unreviewedDocuments", 2}, {"openBankLines", 5}}}};
}

// Treats a widget that was not made the same as one that is hidden, so tests need not know which
// way a card is left out. A widget inside a hidden parent counts as not shown too.
bool shown(const QWidget* w) {
    return w && w->isVisible();
}

// A window like the root's: a navigation stack and a message area.
struct Harness {
    QWidget window;
    // Owned by the window through Qt's parent relation, as is the messenger, so neither is deleted
    // here.
    Navigator* navigator;
    kwantel::Messenger* messenger;
    // Counts how often Home ran its sign-out callback. Nothing else happens in this harness, so
    // the page stays in place and can still be examined afterwards.
    int signedOut = 0;
    int office = 0;

    // Without margins the navigator gets the full width of the window, so 999 and 1000 are exactly
    // the widths Home has to decide on. The default of 800 gives the narrow layout.
    explicit Harness(int width = 800) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        messenger = new kwantel::Messenger(&window);
        window.resize(width, 760);
    }
    // Home is placed on the stack before the window is shown. Both callbacks write to this
    // Harness, so it has to outlive the Home. Without office mode Home gets an empty function,
    // which is how it learns that there is no office to go back to.
    Home* show(kwantel::Api& api, const Json& org, bool officeMode = false) {
        std::function<void()> onOffice;
        if (officeMode)
            onOffice = [this] { ++office; };
        auto* home = new Home(
            api, org, [this] { ++signedOut; }, onOffice);
        navigator->setBase(home);
        window.show();
        return home;
    }
};

// Where a label paints the top of its text, in its parent's coordinates.
int textTop(const QLabel* label) {
    const QRect area = label->contentsRect();
    const Qt::Alignment align = label->alignment();
    // Only the horizontal alignment is passed on, since the vertical part is added by hand below.
    // Word wrap is included so that a label on several lines is measured with all of them.
    const int flags = int(Qt::TextWordWrap | (align & Qt::AlignHorizontal_Mask));
    const int block = label->fontMetrics().boundingRect(area, flags, label->text()).height();
    int offset = (area.height() - block) / 2;
    if (align & Qt::AlignTop)
        offset = 0;
    else if (align & Qt::AlignBottom)
        offset = area.height() - block;
    return label->geometry().top() + area.top() + offset;
}

using testing::buttonWithText;
using testing::waitForDialog;

} // namespace

class HomeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<kwantel::Api> api;

    // Scripts the routes Home uses at start, with the overview, connections and agreements for
    // each organisation in the list. An organisation that is missing from the list gets none of
    // the last three, so a test that shows one has to add them itself.
    void script(const Json& orgs) {
        service->onJson("GET", "/organizations", orgs);
        service->onJson("GET", "/admin/me", {{"admin", false}});
        service->onJson("GET", "/auth/security", {{"required", false}, {"strong", true}});
        service->onJson("GET", "/auth/profile", {{"email", "a@b.nl"}, {"emailVerified", true}});
        for (const Json& org : orgs) {
            // The id is a number in the record and is turned into text here, which gives
            // "/organizations/101".
            const QString base = "/organizations/" + kwantel::json::display(org.at("id"));
            service->onJson("GET", base + "/owner-overview", overview());
            // One provider is enough for hasBankProviders() to become true, and with it come the
            // bank connections tile and the "bank" section for an owner.
            service->onJson("GET", base + "/connections",
                            {{"available", {{"bank", {{"providers", {"EB"}}}}}}});
            service->onJson("GET", base + "/agreements", {{"dpa", {{"version", "v1"}, {"accepted", false}}}});
        }
    }

  private Q_SLOTS:
    // The service is made first because the Api needs its address. A new one for each test also
    // means that request counts start at 0.
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<kwantel::Api>(service->baseUrl(), QStringLiteral("http://127.0.0.1:9"));
    }
    void cleanup() {
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        // The harness is a local of the test and is gone by now, so anything left in the counter
        // is a shell that was not destroyed. Finding it here ties it to the right test instead of
        // the next one.
        QCOMPARE(kwantel::desktop_shell::wideShell().value(), 0);
    }

    // The business rows sit on both sides of the limit, 999 and 1000. The personal row is far
    // above it and must still be narrow, so the form is decided on as well as the width.
    void layoutFollowsTheWindow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("wide");
        QTest::newRow("business 999") << 999 << "EENMANSZAAK" << false;
        QTest::newRow("business 1000") << 1000 << "EENMANSZAAK" << true;
        QTest::newRow("personal 1400") << 1400 << "PERSONAL_PILOT" << false;
    }
    void layoutFollowsTheWindow() {
        QFETCH(int, width);
        QFETCH(QString, form);
        QFETCH(bool, wide);
        script(Json::array({organization(101, "OWNER", form.toLatin1().constData())}));
        // Needed for the personal row, which loads documents instead of the overview.
        service->onJson("GET", "/organizations/101/documents", Json::array());
        Harness h(width);
        Home* home = h.show(*api, organization(101, "OWNER", form.toLatin1().constData()));
        // Waits for either layout, so that a wrong one fails in the comparisons below with a clear
        // message instead of running out the wait.
        WAIT_VERIFY(home->findChild<QWidget*>("homeNarrow") || home->shell());
        QCOMPARE(bool(home->shell()), wide);
        QCOMPARE(bool(home->findChild<QWidget*>("homeNarrow")), !wide);
        QCOMPARE(kwantel::desktop_shell::wideShell().value(), wide ? 1 : 0);
    }

    // Data belongs to Home and not to the layout: after each switch the figures must be there
    // without a new request. What does not survive is the state of the shell, which is made anew
    // on widening.
    void narrowingAndWideningSwitchLayoutsKeepingData() {
        script(Json::array({organization(101)}));
        Harness h(1200);
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->shell());
        WAIT_VERIFY(home->overview().has_value());
        home->shell()->open("purchases");
        // Compared again at the end; an equal number shows that neither switch loaded the overview
        // again.
        const int loads = service->count("GET", "/organizations/101/owner-overview");

        h.window.resize(999, 760);
        QVERIFY(!home->shell());
        QCOMPARE(kwantel::desktop_shell::wideShell().value(), 0);
        auto* cash = home->findChild<QLabel*>("cashAmount");
        QVERIFY(cash);
        // The amount is wrapped in U+2066 and U+2069, which isolate it as left-to-right text
        // inside a right-to-left sentence. 1864520 cents become 18645,20, with a decimal comma and
        // no mark for thousands.
        QCOMPARE(cash->text(), QChar(0x2066) + QStringLiteral("€18645,20") + QChar(0x2069));

        h.window.resize(1000, 760);
        QVERIFY(home->shell());
        QVERIFY(!home->findChild<QWidget*>("homeNarrow"));
        // A new shell starts on the overview, with only that section built.
        QCOMPARE(home->shell()->selectedId(), QStringLiteral("overview"));
        // Purchases was opened in the first shell, so finding it here would mean that the old
        // sections were carried over.
        QVERIFY(!home->shell()->builtNavigator("purchases"));
        QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), loads);
    }

    void requestsOfOwnerAndOthers_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("connections");
        QTest::newRow("owner") << "OWNER" << true;
        QTest::newRow("manager") << "MANAGER" << false;
        QTest::newRow("reviewer") << "REVIEWER" << false;
    }
    void requestsOfOwnerAndOthers() {
        QFETCH(QString, role);
        QFETCH(bool, connections);
        // organization() takes plain character pointers, so the converted role is kept in a local
        // that lives as long as the pointer is used.
        const QByteArray r = role.toLatin1();
        script(Json::array({organization(101, r.constData())}));
        Harness h;
        Home* home = h.show(*api, organization(101, r.constData()));
        WAIT_VERIFY(home->overview().has_value());
        WAIT_COMPARE(service->count("GET", "/auth/security"), 1);
        WAIT_COMPARE(service->count("GET", "/admin/me"), 1);
        WAIT_COMPARE(service->count("GET", "/organizations"), 1);
        // The counts of 0 below mean something only once nothing is still being sent. Without this
        // wait a request going out late would be missed.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Connections are asked for by an owner alone, and the three tiles below follow the same
        // rule, so one column of the table serves all of them.
        QCOMPARE(service->count("GET", "/organizations/101/connections"), connections ? 1 : 0);
        QCOMPARE(home->hasBankProviders(), connections);
        QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), 1);
        QCOMPARE(service->count("GET", "/organizations/101/documents"), 0);
        QCOMPARE(shown(home->findChild<QWidget*>("bankConnections")), connections);
        QCOMPARE(shown(home->findChild<QWidget*>("handover")), connections);
        QCOMPARE(shown(home->findChild<QWidget*>("rentDeposit")), connections);
    }

    void personalWorkspaceLoadsDocuments() {
        script(Json::array({organization(105, "OWNER", "PERSONAL_PILOT")}));
        Json documents = Json::array();
        // Seven documents are listed and five are shown, as document-0 to document-4. The first
        // has its own state, so that both subtitles can be checked.
        for (int i = 1; i <= 7; ++i)
            documents.push_back({{"id", i},
                                 {"original_name", "bon-" + std::to_string(i) + ".jpg"},
                                 {"ai_state", i == 1 ? "READY_FOR_REVIEW" : "PROCESSING"}});
        // A document without a name is shown under the general title "Document" instead of an
        // empty line.
        documents[1].erase("original_name");
        service->onJson("GET", "/organizations/105/documents", documents);
        Harness h(1400);
        Home* home = h.show(*api, organization(105, "OWNER", "PERSONAL_PILOT"));
        WAIT_VERIFY(home->findChild<QWidget*>("document-4"));
        QVERIFY(!home->findChild<QWidget*>("document-5"));
        QCOMPARE(home->findChild<QLabel*>("document-0Title")->text(), QStringLiteral("bon-1.jpg"));
        QCOMPARE(home->findChild<QLabel*>("document-0Subtitle")->text(),
                 QStringLiteral("Read · check the details"));
        QCOMPARE(home->findChild<QLabel*>("document-1Title")->text(), QStringLiteral("Document"));
        QCOMPARE(home->findChild<QLabel*>("document-1Subtitle")->text(), QStringLiteral("Needs a check"));
        QVERIFY(!shown(home->findChild<QLabel*>("noDocuments")));
        QVERIFY(!home->findChild<QToolButton*>("homeRefresh"));
        // script() prepared an overview answer for this organisation too, so 0 shows that it was
        // not asked for.
        QCOMPARE(service->count("GET", "/organizations/105/owner-overview"), 0);
        QVERIFY(!home->findChild<kwantel::AccountReminders*>());
        // A tap opens the chat for that document, and Home reloads after it.
        QTest::mouseClick(home->findChild<QWidget*>("document-2"), Qt::LeftButton);
        WAIT_COMPARE(h.navigator->depth(), 1);
        QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("chatPage"));
        QCOMPARE(h.navigator->top()->property("documentId").toString(), QStringLiteral("3"));
        h.navigator->back();
        // The first load plus the one after the chat was closed.
        WAIT_COMPARE(service->count("GET", "/organizations/105/documents"), 2);
    }

    void documentNamesInTooltipsAreText_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("markup") << "<b>bon</b><img src=\"https://evil.test/t.png\">.jpg";
        QTest::newRow("table") << "<table><tr><td>x</td></tr></table>";
        QTest::newRow("plain") << "bon & co.jpg";
    }
    // Qt shows a tool tip as HTML when its text looks like it. A name put in unchanged would then
    // lose its tags: "<b>bon</b>" would read "bon". The test reads the tip as Qt does and expects
    // the full name back.
    void documentNamesInTooltipsAreText() {
        QFETCH(QString, name);
        script(Json::array({organization(105, "OWNER", "PERSONAL_PILOT")}));
        service->onJson(
            "GET", "/organizations/105/documents",
            Json::array({{{"id", 1}, {"original_name", name.toStdString()}, {"ai_state", "PROCESSING"}}}));
        Harness h(1400);
        Home* home = h.show(*api, organization(105, "OWNER", "PERSONAL_PILOT"));
        WAIT_VERIFY(home->findChild<QLabel*>("document-0Title"));
        // What the tooltip shows: its text read the way a tooltip reads it.
        const QString tip = home->findChild<QLabel*>("document-0Title")->toolTip();
        // This local hides the shown() helper for the rest of the method.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), name);
        QVERIFY(!tip.contains(QStringLiteral("<img")));
    }

    void personalWorkspaceWithoutDocuments() {
        script(Json::array({organization(105, "OWNER", "PERSONAL_PILOT")}));
        service->onJson("GET", "/organizations/105/documents", Json::array());
        Harness h;
        Home* home = h.show(*api, organization(105, "OWNER", "PERSONAL_PILOT"));
        WAIT_VERIFY(shown(home->findChild<QLabel*>("noDocuments")));
        QCOMPARE(home->findChild<QLabel*>("noDocuments")->text(),
                 QStringLiteral("No documents yet. Start with a photo."));
    }

    // Closing the card stores a flag under "welcome-done:" and the organisation's id. Each block
    // makes a new window and Home, as after a restart, while the store and the service live on.
    // The request counts therefore run through the blocks: 1 at first, 2 after the reload and 3
    // with the second Home.
    void welcomeClosedStaysClosedForThatOrganization() {
        script(Json::array({organization(101), organization(102)}));
        {
            Harness h;
            Home* home = h.show(*api, organization(101));
            auto* card = home->findChild<QWidget*>("welcomeCard");
            WAIT_VERIFY(shown(card));
            QCOMPARE(home->findChild<QLabel*>("welcomeTitle")->text(), QStringLiteral("You are all set!"));
            QTest::mouseClick(home->findChild<QPushButton*>("welcomeClose"), Qt::LeftButton);
            QVERIFY(!shown(card));
            // The card hides at once but the flag may be written later, so the store is waited
            // for. Leaving the block earlier could end Home before the write.
            WAIT_COMPARE(testing::store().entries.value("welcome-done:101"), QStringLiteral("1"));
            // A reload does not bring it back.
            testing::runTask(home->reload());
            WAIT_COMPARE(service->count("GET", "/organizations"), 2);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            QVERIFY(!shown(card));
        }
        {
            Harness h;
            Home* home = h.show(*api, organization(101));
            // Waiting for the list first matters because the card may depend on its answer, and a
            // check made before that would pass without proving anything.
            WAIT_COMPARE(service->count("GET", "/organizations"), 3);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            QVERIFY(!home->showWelcome());
            QVERIFY(!shown(home->findChild<QWidget*>("welcomeCard")));
        }
        {
            Harness h;
            Home* home = h.show(*api, organization(102));
            WAIT_VERIFY(shown(home->findChild<QWidget*>("welcomeCard")));
        }
    }

    // Each row is the list's entry as JSON text, so that a missing member can be told from an
    // empty one. The last row lists another organisation, 999, and not the one on show.
    void noWelcomeForDemoPendingOrMissing_data() {
        QTest::addColumn<QString>("listed"); // the organisation as the list gives it
        QTest::newRow("demo") << R"({"id":101,"is_demo":true,"activation_status":"ACTIVE"})";
        QTest::newRow("pending") << R"({"id":101,"activation_status":"PENDING_VERIFICATION"})";
        QTest::newRow("no status") << R"({"id":101})";
        QTest::newRow("not listed") << R"({"id":999,"activation_status":"ACTIVE"})";
    }
    void noWelcomeForDemoPendingOrMissing() {
        QFETCH(QString, listed);
        const Json entry = kwantel::json::parse(listed.toUtf8());
        script(Json::array({entry}));
        // script() prepares the routes of the listed id. In the last row that is 999, so the
        // overview of 101 has to be added here.
        service->onJson("GET", "/organizations/101/owner-overview", overview());
        Json org = organization(101, "OWNER", "EENMANSZAAK", kwantel::json::flag(entry, "is_demo"));
        // Removes the status from the record Home starts with, so that a status can come only from
        // the list.
        org.erase("activation_status");
        Harness h;
        Home* home = h.show(*api, org);
        WAIT_COMPARE(service->count("GET", "/organizations"), 1);
        // A record without a status counts as active until the list says otherwise.
        const QString expected =
            entry.at("id") == 101 ? kwantel::json::display(kwantel::json::member(entry, "activation_status"))
                                  : QStringLiteral("ACTIVE");
        // In the row "not listed" the expected value is there from the start and this wait ends at
        // once. The settling that follows gives the list's answer time to be applied before the
        // welcome is checked.
        WAIT_COMPARE(home->activationStatus(), expected); // the list's answer has been applied
        QVERIFY(testing::settle());
        QVERIFY(!home->showWelcome());
        QCOMPARE(home->activationStatus(), expected);
    }

    // Three overview answers are queued: a good one, a 500, and one with 99 cents. The first load
    // shows €18645,20. The failed reload shows its error but leaves that amount in place, and the
    // next reload clears the error and shows €0,99.
    void failedReloadKeepsFiguresUntilAGoodOne() {
        script(Json::array({organization(101)}));
        service->onJson("GET", "/organizations/101/owner-overview", {{"message", "BOOM"}}, 500);
        service->onJson("GET", "/organizations/101/owner-overview", overview(99));
        Harness h;
        Home* home = h.show(*api, organization(101));
        auto* cash = home->findChild<QLabel*>("cashAmount");
        WAIT_VERIFY(home->overview().has_value());
        WAIT_COMPARE(cash->text(), QChar(0x2066) + QStringLiteral("€18645,20") + QChar(0x2069));
        auto* error = home->findChild<QLabel*>("homeError");
        QVERIFY(!shown(error));

        testing::runTask(home->reload());
        // The text contains the status of the answer, not the "BOOM" from its body.
        QCOMPARE(home->errorText().value_or(QString()), QStringLiteral("Exception: Action failed (500)"));
        QVERIFY(shown(error));
        QCOMPARE(error->text(), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(cash->text(), QChar(0x2066) + QStringLiteral("€18645,20") + QChar(0x2069));

        testing::runTask(home->reload());
        QVERIFY(!home->errorText());
        QVERIFY(!shown(error));
        QCOMPARE(cash->text(), QChar(0x2066) + QStringLiteral("€0,99") + QChar(0x2069));
    }

    void wrongShapeIsAnError() {
        // The first answer scripted for a route is given first.
        service->onJson("GET", "/organizations/101/owner-overview", Json::array({1, 2}));
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->errorText().has_value());
        QVERIFY(home->errorText()->startsWith("Exception: "));
        // An array where an object is expected must not be kept as the overview, or the tiles
        // would be filled from it.
        QVERIFY(!home->overview());
    }

    // The required answer is scripted before script() adds its own, so the first check finds an
    // account that still has to be secured. That puts the set-up page on the stack. Home has
    // loaded once by then, and closing the page with true makes it load a second time.
    void requiredSecurityOpensOnceAndReloads() {
        service->onJson("GET", "/auth/security", {{"required", true}, {"strong", false}});
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_COMPARE(h.navigator->depth(), 1);
        QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("securitySetup"));
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 1);
        // A second check while the page is open opens nothing more.
        testing::runTask(home->checkSecurity());
        QCOMPARE(h.navigator->depth(), 1);
        // The required set-up cannot be left by going back ...
        QVERIFY(!h.navigator->back());
        QCOMPARE(h.navigator->depth(), 1);
        // ... only by making the account strong; then home reloads.
        qobject_cast<kwantel::Page*>(h.navigator->top())->close(true);
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 2);
    }

    // The set-up page needs both a required and a missing strong login. "text true" shows that the
    // word "true" as a string does not count as the boolean, and the last row that a failed check
    // does not force the page open.
    void strongOrFailingSecurityOpensNothing_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("strong") << R"({"required":true,"strong":true})" << 200;
        QTest::newRow("not required") << R"({"required":false,"strong":false})" << 200;
        QTest::newRow("text true") << R"({"required":"true","strong":false})" << 200;
        QTest::newRow("failure") << R"({"message":"X"})" << 500;
    }
    void strongOrFailingSecurityOpensNothing() {
        QFETCH(QString, answer);
        QFETCH(int, status);
        service->onJson("GET", "/auth/security", kwantel::json::parse(answer.toUtf8()), status);
        script(Json::array({organization(101)}));
        Harness h;
        h.show(*api, organization(101));
        WAIT_COMPARE(service->count("GET", "/auth/security"), 1);
        // The page would be opened after the answer arrives, so counting the request alone would
        // be too early to say that nothing was opened.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(h.navigator->depth(), 0);
    }

    // Clicks each tile, checks which page it opens, goes back and checks whether Home loaded
    // again. Six of the eight openings reload, so the count of overview requests ends at 7 with
    // the first load included.
    void closedPagesReloadWhereTheyShould() {
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 1);
        // This tile appears when the connections have been answered, and it has to be visible
        // before it can be clicked in the loop.
        WAIT_VERIFY(shown(home->findChild<QWidget*>("bankConnections")));
        // The name of the widget to click, and whether Home must reload once the page it opened is
        // closed. A new tile belongs here and also needs a branch below, or it ends in the failure
        // at the bottom.
        const QList<std::pair<QString, bool>> openings{
            {"viewRecords", true}, {"employeesTile", false},  {"askAccountant", true}, {"handover", false},
            {"rentDeposit", true}, {"bankConnections", true}, {"documentsTile", true}, {"cashHalf", true}};
        int loads = 1;
        for (const auto& [name, reload] : openings) {
            auto* target = home->findChild<QWidget*>(name);
            QVERIFY2(target, qPrintable(name));
            QTest::mouseClick(target, Qt::LeftButton);
            WAIT_COMPARE(h.navigator->depth(), 1);
            if (name == QLatin1String("askAccountant")) {
                QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("chatPage"));
            } else if (name == QLatin1String("bankConnections")) {
                QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("bankConnectionsPage"));
            } else if (name == QLatin1String("rentDeposit")) {
                QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("rentDepositPage"));
            } else if (name == QLatin1String("documentsTile")) {
                QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("documentsPage"));
            } else if (name == QLatin1String("employeesTile")) {
                QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("payrollPage"));
            } else if (name == QLatin1String("viewRecords") || name == QLatin1String("cashHalf")) {
                QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("recordsPage"));
            } else if (h.navigator->top()->objectName() == QLatin1String("accountPage") ||
                       h.navigator->top()->objectName() == QLatin1String("handoverPage")) {
                // The account page and the handover are built screens now.
            } else {
                QFAIL(qPrintable(name + QStringLiteral(" opened ") + h.navigator->top()->objectName()));
            }
            h.navigator->back();
            WAIT_COMPARE(h.navigator->depth(), 0);
            if (reload)
                ++loads;
            // For an opening without a reload this holds at once. The count is therefore compared
            // again after all requests are done, which catches a load that should not have been
            // sent.
            WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), loads);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), loads);
        }
    }

    // Consent needs an owner and a pending status, as the manager row shows. The reminders depend
    // on the organisation not being a demo, whatever the role or status.
    void noticeCardsInTheBusinessLayout_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("reminders");
        QTest::addColumn<bool>("consent");
        QTest::newRow("owner pending") << "OWNER" << false << "PENDING_VERIFICATION" << true << true;
        QTest::newRow("manager pending") << "MANAGER" << false << "PENDING_VERIFICATION" << true << false;
        QTest::newRow("owner active") << "OWNER" << false << "ACTIVE" << true << false;
        QTest::newRow("demo") << "OWNER" << true << "ACTIVE" << false << false;
    }
    void noticeCardsInTheBusinessLayout() {
        QFETCH(QString, role);
        QFETCH(bool, demo);
        QFETCH(QString, status);
        QFETCH(bool, reminders);
        QFETCH(bool, consent);
        const QByteArray r = role.toLatin1(), s = status.toLatin1();
        const Json org = organization(101, r.constData(), "EENMANSZAAK", demo, s.constData());
        script(Json::array({org}));
        // Both layouts are tried on the same service. Each width makes a new Home that asks for
        // the list once, which is why the count is 1 for the first and 2 for the second.
        for (int width : {800, 1200}) {
            Harness h(width);
            Home* home = h.show(*api, org);
            WAIT_COMPARE(service->count("GET", "/organizations"), width == 800 ? 1 : 2);
            WAIT_VERIFY(testing::noRequestUnderWay(*api));
            if (width == 800) {
                QCOMPARE(bool(home->findChild<kwantel::AccountReminders*>()), reminders);
                QCOMPARE(bool(home->findChild<kwantel::DpaConsentCard*>()), consent);
                QCOMPARE(home->findChild<QLabel*>("organizationSubtitle")->text(),
                         demo ? QStringLiteral("Preview with synthetic data")
                              : QStringLiteral("Figures for this organization only"));
            } else {
                QVERIFY(home->dashboard());
                // The dashboard counts the cards it was given: 2 for the pending owner, 1 for the
                // manager and the active owner, and 0 for the demo.
                QCOMPARE(home->dashboard()->noticeCount(), int(reminders) + int(consent));
                QCOMPARE(bool(home->dashboard()->findChild<kwantel::DpaConsentCard*>()), consent);
            }
        }
    }

    // The record given to Home and the list disagree on purpose. The card first follows the
    // record, and once the list is in, it follows the list.
    void consentCardFollowsTheStatus() {
        // The record says pending, the list says active: the card goes.
        const Json org = organization(101, "OWNER", "EENMANSZAAK", false, "PENDING_VERIFICATION");
        script(Json::array({organization(101)}));
        // Keeps the list's answer back, since it could otherwise arrive before the card was ever
        // seen.
        service->hold("GET", "/organizations");
        Harness h;
        Home* home = h.show(*api, org);
        WAIT_VERIFY(home->findChild<kwantel::DpaConsentCard*>());
        // One held request means that Home has asked and is still waiting, so the status below is
        // certainly the one from the record.
        WAIT_COMPARE(service->held("GET", "/organizations"), 1);
        QCOMPARE(home->activationStatus(), QStringLiteral("PENDING_VERIFICATION"));
        QVERIFY(home->findChild<kwantel::DpaConsentCard*>());
        service->release("GET", "/organizations");
        WAIT_COMPARE(home->activationStatus(), QStringLiteral("ACTIVE"));
        WAIT_VERIFY(!home->findChild<kwantel::DpaConsentCard*>());
    }

    // The overview count goes 1, 1, 2, 3, 3: opening purchases or books loads nothing, while
    // opening the overview loads each time, also when it is already open.
    void overviewSectionReloads() {
        script(Json::array({organization(101)}));
        Harness h(1280);
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->shell());
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 1);
        home->shell()->open("purchases");
        QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), 1);
        home->shell()->open("overview");
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 2);
        home->shell()->open("overview");
        WAIT_COMPARE(service->count("GET", "/organizations/101/owner-overview"), 3);
        // A section's first page is the feature registered under its id.
        home->shell()->open("books");
        Navigator* books = home->shell()->builtNavigator("books");
        QVERIFY(books);
        QCOMPARE(books->base()->objectName(), QStringLiteral("section-page-books"));
        QCOMPARE(service->count("GET", "/organizations/101/owner-overview"), 3);
    }

    // The rows list only what follows the thirteen sections common to all of them. Partners appear
    // for the two partnership forms whatever the role, and handover, deposit and bank for an
    // owner.
    void sectionsByRoleAndForm_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("owner sole trader")
            << "OWNER"
            << "EENMANSZAAK" << QStringList{"staff", "records", "handover", "deposit", "bank"};
        QTest::newRow("owner partnership")
            << "OWNER"
            << "MAATSCHAP" << QStringList{"staff", "partners", "records", "handover", "deposit", "bank"};
        QTest::newRow("manager partnership") << "MANAGER"
                                             << "VOF" << QStringList{"staff", "partners", "records"};
    }
    void sectionsByRoleAndForm() {
        QFETCH(QString, role);
        QFETCH(QString, form);
        QFETCH(QStringList, tail);
        const QByteArray r = role.toLatin1(), f = form.toLatin1();
        script(Json::array({organization(101, r.constData(), f.constData())}));
        Harness h(1280);
        Home* home = h.show(*api, organization(101, r.constData(), f.constData()));
        WAIT_VERIFY(home->shell());
        // "bank" is added when the providers arrive, after the shell was made, so the list is
        // incomplete until then. A manager does not load them and would wait in vain.
        if (role == "OWNER")
            WAIT_VERIFY(home->hasBankProviders());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QStringList ids;
        for (const auto& s : home->shell()->sections())
            ids << s.id;
        const QStringList head{"overview", "purchases", "sales", "bankbook",  "ledger",    "journal", "pnl",
                               "balance",  "vat",       "books", "questions", "documents", "chat"};
        // Compares order as well as content, so a section put in at another place fails here too.
        QCOMPARE(ids, head + tail);
    }

    // Four rows close the menu in each case. Before them, a demo has no team row, a manager has
    // neither team nor export, a personal workspace has no account row, and the office row needs
    // the office callback.
    void accountMenuRows_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("officeMode");
        QTest::addColumn<QStringList>("rows");
        const QStringList always{"menu-passkeys", "menu-twostep", "menu-signout", "menu-delete"};
        QTest::newRow("owner") << "OWNER"
                               << "EENMANSZAAK" << false << false
                               << QStringList{"menu-account", "menu-organization", "menu-team",
                                              "menu-export"} +
                                      always;
        QTest::newRow("demo owner") << "OWNER"
                                    << "EENMANSZAAK" << true << false
                                    << QStringList{"menu-account", "menu-organization", "menu-export"} +
                                           always;
        QTest::newRow("manager in office")
            << "MANAGER"
            << "EENMANSZAAK" << false << true
            << QStringList{"menu-account", "menu-organization", "menu-office"} + always;
        QTest::newRow("personal") << "OWNER"
                                  << "PERSONAL_PILOT" << false << false
                                  << QStringList{"menu-organization", "menu-team", "menu-export"} + always;
    }
    void accountMenuRows() {
        QFETCH(QString, role);
        QFETCH(QString, form);
        QFETCH(bool, demo);
        QFETCH(bool, officeMode);
        QFETCH(QStringList, rows);
        const QByteArray r = role.toLatin1(), f = form.toLatin1();
        const Json org = organization(101, r.constData(), f.constData(), demo);
        script(Json::array({org}));
        service->onJson("GET", "/organizations/101/documents", Json::array());
        Harness h;
        Home* home = h.show(*api, org, officeMode);
        WAIT_VERIFY(home->findChild<QToolButton*>("homeAccount"));
        // The menu is built from what Home knows when it opens, so the answer on operator status
        // is awaited before the click.
        WAIT_COMPARE(service->count("GET", "/admin/me"), 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QTest::mouseClick(home->findChild<QToolButton*>("homeAccount"), Qt::LeftButton);
        QDialog* menu = waitForDialog("accountMenu");
        QVERIFY(menu);
        QStringList found;
        // findChildren follows the order of the child widgets, so the comparison also covers the
        // order of the rows.
        for (QWidget* w : menu->findChildren<kwantel::Tile*>())
            if (w->objectName().startsWith("menu-"))
                found << w->objectName();
        QCOMPARE(found, rows);
        // A personal workspace is named before a demo is considered, and anything that is neither
        // is a business.
        const QString kind = form == "PERSONAL_PILOT" ? "Personal trial"
                             : demo                   ? "Demo with sample data"
                                                      : "Business";
        QCOMPARE(menu->findChild<QLabel*>("menu-organizationSubtitle")->text(), kind);
        if (officeMode) {
            QTest::mouseClick(menu->findChild<QWidget*>("menu-office"), Qt::LeftButton);
            WAIT_COMPARE(h.office, 1);
        } else {
            // Esc reaches the sheet, not the page under it.
            WAIT_COMPARE(QApplication::activeWindow(), menu);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        // Whichever way the menu was left, it has to be gone before the test ends, as a modal
        // sheet left open would take the input of the next one.
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // The answer that says operator is queued before the one from script(), so it is the one Home
    // gets at its start.
    void controlPanelOnlyForOperators() {
        service->onJson("GET", "/admin/me", {{"admin", true}});
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->isAdmin());
        QTest::mouseClick(home->findChild<QToolButton*>("homeAccount"), Qt::LeftButton);
        QDialog* menu = waitForDialog("accountMenu");
        QVERIFY(menu->findChild<QWidget*>("menu-admin"));
        QTest::mouseClick(menu->findChild<QWidget*>("menu-admin"), Qt::LeftButton);
        WAIT_COMPARE(h.navigator->depth(), 1);
        QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("adminPanel"));
    }

    // A refusal with status 403 is read as not being an operator. The other rows must still be
    // there, so the refusal does not spoil the menu as a whole.
    void refusedOperatorStatusLeavesTheControlPanelOut() {
        service->onJson("GET", "/admin/me", {{"message", "FORBIDDEN"}}, 403);
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_COMPARE(service->count("GET", "/admin/me"), 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QVERIFY(!home->isAdmin());
        QTest::mouseClick(home->findChild<QToolButton*>("homeAccount"), Qt::LeftButton);
        QDialog* menu = waitForDialog("accountMenu");
        QVERIFY(menu);
        QVERIFY(!menu->findChild<QWidget*>("menu-admin"));
        QVERIFY(menu->findChild<QWidget*>("menu-twostep"));
        menu->reject();
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // Signs in first, so that there are a token and a cookie to forget. The logout is scripted to
    // fail with 500, and the session must go from this side all the same, with the callback run
    // once.
    void signOutPostsLogoutForgetsSessionAndLeaves() {
        script(Json::array({organization(101)}));
        service->onJson("POST", "/auth/login", {{"token", "tok-1"}}, 200,
                        {{"Set-Cookie", "kw_session=c1; Path=/"}});
        service->onJson("POST", "/auth/logout", {{"message", "GONE"}}, 500);
        testing::runTask(api->request("/auth/login", "POST", Json{{"email", "a@b.nl"}}));
        QVERIFY(api->token());
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->findChild<QToolButton*>("homeAccount"));
        QTest::mouseClick(home->findChild<QToolButton*>("homeAccount"), Qt::LeftButton);
        QDialog* menu = waitForDialog("accountMenu");
        QTest::mouseClick(menu->findChild<QWidget*>("menu-signout"), Qt::LeftButton);
        QDialog* confirm = waitForDialog("signOutDialog");
        QCOMPARE(confirm->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Sign out?"));
        QTest::mouseClick(buttonWithText(confirm, "Sign out"), Qt::LeftButton);
        WAIT_COMPARE(h.signedOut, 1);
        // One request and no second try, although the answer was an error.
        QCOMPARE(service->count("POST", "/auth/logout"), 1);
        QVERIFY(!api->token());
        QVERIFY(!api->cookie());
    }

    // Every way out of a page that holds typed input asks "Discard what you
    // typed?" the same way: "Discard" goes that way, "Keep" leaves the page,
    // its text and the session as they were, and nothing is sent.
    void everyWayOutAsksBeforeTypedInputGoes_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("discard");
        // Each way is tried with both answers, which gives eight rows.
        for (const char* way : {"Esc", "the section's sidebar entry", "sign-out", "the office link"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, discard").arg(QLatin1String(way)))) << way << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, keep").arg(QLatin1String(way)))) << way << false;
        }
    }
    // Opens a page with a text field above the section's base, types into it and then leaves in
    // one of the four ways. "Discard" ends with the effect of that way, and "Keep" has to leave
    // the page, its text, the session and both callbacks untouched.
    void everyWayOutAsksBeforeTypedInputGoes() {
        QFETCH(QString, way);
        QFETCH(bool, discard);
        script(Json::array({organization(101)}));
        service->onJson("POST", "/auth/logout", Json::object());
        // Wide enough for the shell, whose sidebar entry is one of the ways. The last argument
        // gives Home its office callback for another.
        Harness h(1400);
        Home* home = h.show(*api, organization(101), true);
        WAIT_VERIFY(home->shell());
        Navigator* section = nullptr;
        // The assignment inside the condition is intended: it is tried again until the navigator
        // exists, and leaves the pointer set.
        WAIT_VERIFY(section = home->shell()->builtNavigator(home->shell()->selectedId()));
        auto* page = new kwantel::Page;
        auto* field = new QLineEdit(page);
        page->body()->addWidget(field);
        // The page itself decides whether it holds input, here by looking at its text fields each
        // time it is asked. Without this no question would come up.
        page->setHoldsInput([page] { return kwantel::holdsTypedText(page); });
        // Becomes null when the page is deleted, so the checks further down can ask about the page
        // without touching freed memory.
        const QPointer<kwantel::Page> open(page);
        section->show(page);
        WAIT_VERIFY(field->isVisible());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Half typed"));
        // Declared outside the branches so that a started task stays alive while its dialogs are
        // being answered. Esc and the sidebar entry go through the widgets and leave it empty.
        std::optional<kwantel::Task<>> going;
        if (way == QLatin1String("Esc")) {
            QTest::keyClick(field, Qt::Key_Escape);
        } else if (way == QLatin1String("the section's sidebar entry")) {
            QTest::mouseClick(home->shell()->navItem(home->shell()->selected()), Qt::LeftButton);
        } else if (way == QLatin1String("sign-out")) {
            going.emplace(home->confirmLogout());
            QDialog* confirm = waitForDialog("signOutDialog");
            QVERIFY(confirm);
            // Signing out asks twice here: first whether to sign out, and after that whether to
            // discard the text.
            QTest::mouseClick(buttonWithText(confirm, "Sign out"), Qt::LeftButton);
        } else {
            going.emplace(home->toOffice());
        }
        QDialog* ask = waitForDialog("discardDialog");
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Discard what you typed?"));
        QTest::mouseClick(buttonWithText(ask, discard ? "Discard" : "Keep"), Qt::LeftButton);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        // Esc and the sidebar entry end in the page leaving its stack. The other two are checked
        // by their callback, which in this harness only counts.
        const bool leavesThePage =
            way == QLatin1String("Esc") || way == QLatin1String("the section's sidebar entry");
        if (discard && leavesThePage)
            WAIT_VERIFY(!open || open->isClosing());
        if (discard && way == QLatin1String("sign-out"))
            WAIT_COMPARE(h.signedOut, 1);
        if (discard && way == QLatin1String("the office link"))
            WAIT_COMPARE(h.office, 1);
        // Callbacks and requests that should not happen could still be on their way, so the counts
        // below are taken only after things have settled.
        QVERIFY(testing::settle());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        if (discard) {
            // Confirmed sign-out sends exactly one logout, and the other three ways send none.
            QCOMPARE(service->count("POST", "/auth/logout"), way == QLatin1String("sign-out") ? 1 : 0);
            return;
        }
        QVERIFY(open && !open->isClosing());
        QCOMPARE(section->top(), page);
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("Half typed"));
        QCOMPARE(h.signedOut, 0);
        QCOMPARE(h.office, 0);
        QCOMPARE(service->count("POST", "/auth/logout"), 0);
    }

    void cancelledSignOutDoesNothing() {
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->findChild<QToolButton*>("homeAccount"));
        // The task is held in a local so that it lives until the dialog has been answered.
        auto task = home->confirmLogout();
        QDialog* confirm = waitForDialog("signOutDialog");
        QTest::keyClick(confirm, Qt::Key_Escape);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        // Nothing is expected to happen after Esc, so time is given for a wrong logout to show
        // itself before the count is read.
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/logout"), 0);
        QCOMPARE(h.signedOut, 0);
    }

    // The number in the message is the id from the service's answer, here DEL-42. The request has
    // to carry the confirmation in its body, and asking for deletion does not sign the user out.
    void deletionRequestSaysItsNumber() {
        script(Json::array({organization(101)}));
        service->onJson("POST", "/auth/account-deletion-requests", {{"id", "DEL-42"}});
        Harness h;
        Home* home = h.show(*api, organization(101));
        auto task = home->requestDeletion();
        QDialog* confirm = waitForDialog("deleteDialog");
        QTest::mouseClick(buttonWithText(confirm, "Submit request"), Qt::LeftButton);
        WAIT_COMPARE(h.messenger->lastText(), QStringLiteral("Request received: DEL-42"));
        QCOMPARE(service->requestsTo("POST", "/auth/account-deletion-requests").at(0).json,
                 Json({{"confirm", true}}));
        QCOMPARE(h.signedOut, 0);
    }

    // Changes the language while the home is open and reads the labels directly afterwards,
    // without a wait, so the texts have to be replaced within the call to set().
    void dutchAndArabicTexts() {
        script(Json::array({organization(101)}));
        Harness h;
        Home* home = h.show(*api, organization(101));
        WAIT_VERIFY(home->findChild<QLabel*>("overviewKicker"));
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(home->findChild<QLabel*>("overviewKicker")->text(), QStringLiteral("UW OVERZICHT"));
        QCOMPARE(home->findChild<QLabel*>("askAccountantTitle")->text(),
                 QStringLiteral("Stel uw boekhouder een vraag"));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(home->findChild<QLabel*>("askAccountantTitle")->text(), QStringLiteral("اسأل محاسبك"));
        QCOMPARE(home->findChild<QLabel*>("organizationSubtitle")->text(),
                 QStringLiteral("أرقام هذه المؤسسة فقط"));
    }
};

// The home tiles' withdrawable estimate and its explanation.
class HomeTilesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
    }
    void cleanup() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }

    // netCents is taken first, and cents stands in when it is absent or null. Digits given as text
    // are accepted, but a fraction is not, in either form. In the rows without an estimate the
    // value 0 is only a filler that is not compared.
    void estimate_data() {
        QTest::addColumn<QString>("withdrawable");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("value");
        QTest::newRow("net") << R"({"netCents":612300,"cents":1})" << true << qint64(612300);
        QTest::newRow("cents when net absent") << R"({"cents":-1})" << true << qint64(-1);
        QTest::newRow("cents when net null") << R"({"netCents":null,"cents":5})" << true << qint64(5);
        QTest::newRow("digits as text") << R"({"netCents":"1250"})" << true << qint64(1250);
        QTest::newRow("not whole") << R"({"netCents":"12.5"})" << false << qint64(0);
        QTest::newRow("a fraction") << R"({"netCents":12.5})" << false << qint64(0);
        QTest::newRow("nothing") << R"({})" << false << qint64(0);
        QTest::newRow("not a map") << R"([1])" << false << qint64(0);
        // This is one more than 9223372036854775807, the largest signed 64-bit number, so it gives
        // no estimate instead of wrapping round to a negative one.
        QTest::newRow("past the largest signed")
            << R"({"netCents":9223372036854775808})" << false << qint64(0);
        QTest::newRow("largest unsigned") << R"({"netCents":18446744073709551615})" << false << qint64(0);
    }
    void estimate() {
        QFETCH(QString, withdrawable);
        QFETCH(bool, known);
        QFETCH(qint64, value);
        const auto estimate = kwantel::home_tiles::estimate(kwantel::json::parse(withdrawable.toUtf8()));
        QCOMPARE(estimate.has_value(), known);
        if (known)
            QCOMPARE(*estimate, value);
    }

    // The amounts of the cash card stand on the same side as their labels:
    // the interface's leading side.
    void amountsStandOnTheLeadingSide_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("side");
        QTest::newRow("nl") << AppLanguage::nl << int(Qt::AlignLeft);
        QTest::newRow("en") << AppLanguage::en << int(Qt::AlignLeft);
        QTest::newRow("ar") << AppLanguage::ar << int(Qt::AlignRight);
    }
    void amountsStandOnTheLeadingSide() {
        QFETCH(AppLanguage, language);
        QFETCH(int, side);
        testing::FakeService service;
        kwantel::Api api(service.baseUrl(), QStringLiteral("http://127.0.0.1:9"));
        kwantel::l10n::appLanguage().set(language);
        QWidget window;
        // Set on the window alone and handed down to the tiles, so the application's own direction
        // stays as it was and needs no reset.
        window.setLayoutDirection(language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
        auto* layout = new QVBoxLayout(&window);
        auto* tiles = new kwantel::HomeTiles(api, "101", {}, {}, {});
        layout->addWidget(tiles);
        window.resize(700, 700);
        window.show();
        tiles->setSummary(Json{{"bankAndCashCents", 1864520}, {"withdrawable", {{"netCents", 612300}}}});
        // A label's text is laid out in its own direction; the amounts are
        // left to right.
        const auto sideOf = [](QLabel* label, Qt::LayoutDirection textDirection) {
            return int(QStyle::visualAlignment(textDirection, label->alignment()) &
                       (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter));
        };
        for (const char* name : {"cashAmount", "withdrawableAmount"}) {
            auto* amount = tiles->findChild<QLabel*>(name);
            QVERIFY(!amount->text().isRightToLeft());
            QCOMPARE(sideOf(amount, Qt::LeftToRight), side);
        }
        auto* label = tiles->findChild<QLabel*>("cashLabel");
        // The label's own text decides its direction here, as an Arabic label set to the left is
        // painted on the right.
        QCOMPARE(sideOf(label, label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight), side);
        // In the sheet each amount starts on the line of its label.
        QTest::mouseClick(tiles->findChild<QWidget*>("withdrawableHalf"), Qt::LeftButton);
        QDialog* sheet = waitForDialog("withdrawableSheet");
        QVERIFY(sheet);
        WAIT_VERIFY(sheet->isVisible());
        for (const char* name : {"sheetBankAndCash", "sheetKnownDue", "sheetTaxReserve"}) {
            auto* amount = sheet->findChild<QLabel*>(name);
            QLabel* text = nullptr;
            // The text beside an amount has no object name, so it is looked for by position: an
            // unnamed label with the same parent whose vertical range overlaps that of the amount.
            for (auto* candidate : sheet->findChildren<QLabel*>())
                if (candidate->objectName().isEmpty() &&
                    candidate->parentWidget() == amount->parentWidget() &&
                    candidate->geometry().bottom() >= amount->geometry().top() &&
                    candidate->geometry().top() <= amount->geometry().bottom())
                    text = candidate;
            QVERIFY2(text, name);
            // Compares the painted text and not the boxes, with up to 3 pixels of difference
            // allowed. On a line with wrapped text, a centred amount would sit lower than the
            // first line and fail.
            QVERIFY2(std::abs(textTop(amount) - textTop(text)) <= 3, name);
        }
        sheet->reject();
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // Both amounts are the largest unsigned 64-bit number. Forced into a signed one it would read
    // as -1 and show a shortfall of one cent, so the test asks for the dash and also for the label
    // to stay "Withdrawable".
    void amountsThatDoNotFitShowADash() {
        testing::FakeService service;
        kwantel::Api api(service.baseUrl(), QStringLiteral("http://127.0.0.1:9"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* tiles = new kwantel::HomeTiles(api, "101", {}, [] {}, {});
        layout->addWidget(tiles);
        window.show();
        tiles->setSummary(Json::parse(R"({"bankAndCashCents":18446744073709551615,
                                          "withdrawable":{"netCents":18446744073709551615}})"));
        const QString dash = QChar(0x2066) + QStringLiteral("—") + QChar(0x2069);
        QCOMPARE(tiles->findChild<QLabel*>("cashAmount")->text(), dash);
        QCOMPARE(tiles->findChild<QLabel*>("withdrawableAmount")->text(), dash);
        QCOMPARE(tiles->findChild<QLabel*>("withdrawableLabel")->text(), QStringLiteral("Withdrawable"));
    }

    // The two rows lie on either side of the limit: 0 is still withdrawable, and a single cent
    // less is a shortfall with a warning.
    void cashCardAndSheet_data() {
        QTest::addColumn<qint64>("net");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("warning");
        QTest::newRow("zero") << qint64(0) << "Withdrawable" << false;
        QTest::newRow("short by a cent") << qint64(-1) << "Shortfall" << true;
    }
    void cashCardAndSheet() {
        QFETCH(qint64, net);
        QFETCH(QString, label);
        QFETCH(bool, warning);
        testing::FakeService service;
        kwantel::Api api(service.baseUrl(), QStringLiteral("http://127.0.0.1:9"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int records = 0;
        auto* tiles = new kwantel::HomeTiles(api, "101", {}, [&records] { ++records; }, {});
        layout->addWidget(tiles);
        window.resize(700, 700);
        window.show();
        // Before the first overview: dashes, "Withdrawable", nothing to open.
        const QString dash = QChar(0x2066) + QStringLiteral("—") + QChar(0x2069);
        QCOMPARE(tiles->findChild<QLabel*>("cashAmount")->text(), dash);
        QCOMPARE(tiles->findChild<QLabel*>("withdrawableAmount")->text(), dash);
        QCOMPARE(tiles->findChild<QLabel*>("withdrawableLabel")->text(), QStringLiteral("Withdrawable"));
        QTest::mouseClick(tiles->findChild<QWidget*>("withdrawableHalf"), Qt::LeftButton);
        // The click is expected to do nothing, so a sheet that opens late gets the time to appear
        // before its absence is checked.
        QVERIFY(testing::settle());
        QVERIFY(!QApplication::activeModalWidget());

        // The parts give 500 - 300 - 201 = -1, whatever the row says. In the row with a net of 0
        // the label must still be "Withdrawable", so the net amount is taken as the service gives
        // it and not worked out again from the parts.
        tiles->setSummary(Json{{"bankAndCashCents", 500},
                               {"withdrawable",
                                {{"netCents", net},
                                 {"bankAndCashCents", 500},
                                 {"knownDueCents", 300},
                                 {"taxReserveCents", 201}}}});
        QCOMPARE(tiles->findChild<QLabel*>("withdrawableLabel")->text(), label);
        QCOMPARE(tiles->findChild<QLabel*>("withdrawableAmount")->property("shortfall").toBool(), net < 0);
        QTest::mouseClick(tiles->findChild<QWidget*>("cashHalf"), Qt::LeftButton);
        QCOMPARE(records, 1);
        QTest::mouseClick(tiles->findChild<QWidget*>("withdrawableHalf"), Qt::LeftButton);
        QDialog* sheet = waitForDialog("withdrawableSheet");
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>("sheetResultLabel")->text(), label);
        // What is due is shown as a deduction: the minus sign U+2212, a space and €3,00 for 300
        // cents, isolated as a whole so that the sign stays in front in right-to-left text.
        QCOMPARE(sheet->findChild<QLabel*>("sheetKnownDue")->text(),
                 QChar(0x2066) + QString(QChar(0x2212)) + QStringLiteral(" €3,00") + QChar(0x2069));
        QCOMPARE(bool(sheet->findChild<QLabel*>("sheetWarning")), warning);
        sheet->reject();
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }
};

// As the classes are declared in this .cpp, the moc output is included after them.
KWANTEL_TEST(HomeTest)
KWANTEL_TEST(HomeTilesTest)
#include "test_home.moc"
