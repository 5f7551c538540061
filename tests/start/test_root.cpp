// The root's start-up road and the moves between its screens.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "getting_started/onboarding.h"
#include "home/home.h"
#include "organisation/office.h"
#include "sign_in/login.h"
#include "start/root.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using kwantel::Json;
using kwantel::Kwantel;
using RootScreen = kwantel::Kwantel::Screen;

// Makes the enum known to QVariant, which carries it in the routing table's column and in the
// arguments a QSignalSpy records. The macro specialises a Qt template, so it has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(kwantel::Kwantel::Screen)

namespace {
const QString kOrigin = QStringLiteral("http://127.0.0.1");
// The session as it lies in the store. Its parts come back in the checks as the headers "Bearer
// tok" and "kw=1", so a change here has to be made there too.
const QString kSession = QStringLiteral(R"({"cookie":"kw=1","token":"tok"})");

// An entry of the home screen's account menu, once the menu is open.
QWidget* menuEntry(const char* name) {
    // The menu is a dialog and so a window of its own, not a child of the home page. Until it is
    // visible the result is null, which lets callers poll with WAIT_VERIFY.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QDialog*>(w);
            menu && menu->objectName() == "accountMenu" && menu->isVisible())
            return menu->findChild<QWidget*>(QString::fromLatin1(name));
    return nullptr;
}

Json org(const char* id, const char* name) {
    return Json{{"id", id},         {"name", name},
                {"role", "OWNER"},  {"legal_form", "EENMANSZAAK"},
                {"is_demo", false}, {"activation_status", "ACTIVE"}};
}
} // namespace

// Runs a real root against a fake service and a fake platform. A test sets the service's answers
// first, then calls start(), then waits for the screen those answers lead to; the service is a
// member and is made anew for each run.
class RootTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;

    // The session has to be in the store before the root is made, under "session:" plus the
    // service's base URL. Sign-out and refusal are later checked under this same key.
    std::unique_ptr<Kwantel> start(bool storedSession = true) {
        if (storedSession)
            testing::store().entries.insert(QStringLiteral("session:") + service->baseUrl(), kSession);
        auto root = std::make_unique<Kwantel>(service->baseUrl(), kOrigin);
        root->resize(900, 700);
        root->show();
        return root;
    }

  private Q_SLOTS:
    // Qt Test calls this before each test and before each row of a data table, so answers and
    // counted requests never carry over from one row to the next.
    void init() {
        testing::installFakePlatform();
        service = std::make_unique<testing::FakeService>();
        service->onJson("GET", "/config", {{"production", true}, {"registration", false}});
        service->onJson("GET", "/auth/federated/providers", Json::object());
    }
    // The root is a local of the test and is already destroyed here, so no screen outlives the
    // service it talks to.
    void cleanup() { service.reset(); }

    // There is no wait before the checks: the splash has to be the base page as soon as the window
    // is shown, before any answer is handled.
    void startsOnTheSplash() {
        auto root = start();
        QCOMPARE(root->screen(), RootScreen::splash);
        QVERIFY(root->navigator()->base()->objectName() == QLatin1String("brandStart"));
    }

    void routing_data() {
        QTest::addColumn<QByteArray>("profile"); // JSON answer, or "fail"
        QTest::addColumn<QByteArray>("orgs");    // JSON answer, or a status like "401"
        QTest::addColumn<RootScreen>("expected");
        // Says whether the store still holds the session once routing has ended. The sign-in
        // screen alone does not tell: it is reached both with the session kept and with it
        // removed.
        QTest::addColumn<bool>("sessionKept");
        const QByteArray complete = R"({"profile":{"completed":true,"userKind":"OWNER"}})";
        const QByteArray bookkeeper = R"({"profile":{"completed":true,"userKind":"ACCOUNTANT"}})";
        const QByteArray one = R"([{"id":"o1","name":"Bakkerij Jansen","role":"OWNER"}])";
        // The second id is a number, so this row also shows that numeric ids are accepted in the
        // list.
        const QByteArray two = R"([{"id":"o1","name":"A"},{"id":7,"name":"B"}])";
        QTest::newRow("one organisation") << complete << one << RootScreen::home << true;
        QTest::newRow("two organisations") << complete << two << RootScreen::office << true;
        QTest::newRow("none, bookkeeper") << bookkeeper << QByteArray("[]") << RootScreen::office << true;
        // The same empty list as for the bookkeeper, but the user kind sends an owner to sign-in.
        // The list itself was valid, so the session stays.
        QTest::newRow("none, owner") << complete << QByteArray("[]") << RootScreen::login << true;
        // A usable list is on offer here, yet the incomplete profile decides first; routing()
        // checks that the list is never asked for.
        QTest::newRow("incomplete profile")
            << QByteArray(R"({"profile":{"completed":false}})") << one << RootScreen::onboarding << true;
        // A failing profile request does not stop the start: the single organisation in the list
        // still opens the home screen.
        QTest::newRow("profile fails, list decides") << QByteArray("fail") << one << RootScreen::home << true;
        QTest::newRow("session refused") << complete << QByteArray("401") << RootScreen::login << false;
        // From here on the service answers without refusing, but not with a list of organisations
        // that have ids. Each such answer ends as the 401 does: sign-in, with the stored session
        // removed.
        QTest::newRow("list is an object")
            << complete << QByteArray(R"({"items":[]})") << RootScreen::login << false;
        QTest::newRow("entry without id")
            << complete << QByteArray(R"([{"name":"X"}])") << RootScreen::login << false;
        QTest::newRow("entry is a number") << complete << QByteArray("[1]") << RootScreen::login << false;
        QTest::newRow("html answer") << complete << QByteArray("html") << RootScreen::login << false;
    }
    void routing() {
        QFETCH(QByteArray, profile);
        QFETCH(QByteArray, orgs);
        QFETCH(RootScreen, expected);
        QFETCH(bool, sessionKept);
        if (profile == "fail")
            service->onJson("GET", "/auth/profile", {{"message", "BOOM"}}, 500);
        else
            service->on("GET", "/auth/profile", httpkit::Response::json(profile));
        if (orgs == "401")
            service->onJson("GET", "/organizations", {{"message", "UNAUTHORIZED"}}, 401);
        else if (orgs == "html")
            service->on("GET", "/organizations", httpkit::Response::bytes("<html>login</html>", "text/html"));
        else
            service->on("GET", "/organizations", httpkit::Response::json(orgs));
        auto root = start();
        // The spy is attached after the root is shown, so this relies on the signal coming later,
        // from the event loop. Were it emitted while the root is built or shown, the wait would
        // run out.
        QSignalSpy restored(root.get(), &Kwantel::restored);
        WAIT_COMPARE(restored.size(), 1);
        QCOMPARE(root->screen(), expected);
        QCOMPARE(testing::store().entries.contains(QStringLiteral("session:") + service->baseUrl()),
                 sessionKept);
        if (expected == RootScreen::home)
            QCOMPARE(kwantel::json::text(*root->organization(), "id"), QStringLiteral("o1"));
        if (expected == RootScreen::onboarding)
            QCOMPARE(service->count("GET", "/organizations"), 0);
        // Every request carried the restored session.
        for (const auto& r : service->requests())
            if (r.path == QLatin1String("/organizations") || r.path == QLatin1String("/auth/profile"))
                QCOMPARE(r.header("authorization"), QByteArray("Bearer tok"));
    }

    // The signal comes once even with nothing to restore, and neither the profile nor the list is
    // requested without a session.
    void noStoredSessionGoesToSignIn() {
        auto root = start(false);
        QSignalSpy restored(root.get(), &Kwantel::restored);
        WAIT_COMPARE(restored.size(), 1);
        QCOMPARE(root->screen(), RootScreen::login);
        QCOMPARE(service->count("GET", "/organizations"), 0);
        QCOMPARE(service->count("GET", "/auth/profile"), 0);
    }

    void officeOpenAndBack() {
        // No user kind is given: two organisations in the list are enough to lead to the office.
        service->onJson("GET", "/auth/profile", {{"profile", {{"completed", true}}}});
        const Json orgs = Json::array({org("o1", "Bakkerij"), org("o2", "Kapper")});
        service->onJson("GET", "/organizations", orgs);
        service->onJson("GET", "/office/clients",
                        {{"clients", Json::array({{{"id", "o2"}, {"name", "Kapper"}}})}});
        auto root = start();
        WAIT_COMPARE(root->screen(), RootScreen::office);
        auto* office = qobject_cast<kwantel::OfficePage*>(root->navigator()->base());
        QVERIFY(office);
        testing::runTask(office->open(QStringLiteral("o2")));
        WAIT_COMPARE(root->screen(), RootScreen::home);
        QCOMPARE(kwantel::json::text(*root->organization(), "name"), QStringLiteral("Kapper"));
        // An organisation opened from the office leaves office mode on, and the account menu then
        // has the entry that leads back.
        QVERIFY(root->officeMode());
        auto* home = qobject_cast<kwantel::Home*>(root->navigator()->base());
        QVERIFY(home);
        auto menu = home->showAccountMenu();
        QWidget* back = nullptr;
        // The assignment is part of the polled condition, so each try looks the entry up again and
        // the pointer found last is the one clicked.
        WAIT_VERIFY((back = menuEntry("menu-office")));
        QTest::mouseClick(back, Qt::LeftButton);
        WAIT_COMPARE(root->screen(), RootScreen::office);
        // Going back closes the organisation: organization() is empty again in the office.
        QVERIFY(!root->organization());
    }

    void signOutFromHomeClearsEverything() {
        service->onJson("GET", "/auth/profile", {{"profile", {{"completed", true}}}});
        service->onJson("GET", "/organizations", Json::array({org("o1", "Bakkerij")}));
        service->onJson("POST", "/auth/logout", {{"ok", true}});
        auto root = start();
        WAIT_COMPARE(root->screen(), RootScreen::home);
        auto* home = qobject_cast<kwantel::Home*>(root->navigator()->base());
        QVERIFY(home);
        auto menu = home->showAccountMenu();
        QWidget* signOut = nullptr;
        WAIT_VERIFY((signOut = menuEntry("menu-signout")));
        QTest::mouseClick(signOut, Qt::LeftButton);
        QDialog* confirm = nullptr;
        // A modal window with another name keeps the poll going, so only the sign-out question
        // ends it.
        WAIT_VERIFY((confirm = qobject_cast<QDialog*>(QApplication::activeModalWidget())) &&
                    confirm->objectName() == "signOutDialog");
        // The confirming button is found by its role property, so the test does not depend on the
        // caption's language.
        for (auto* b : confirm->findChildren<QPushButton*>())
            if (b->property("role") == "primary")
                b->click();
        WAIT_COMPARE(root->screen(), RootScreen::login);
        // The logout request and the removal from the store are waited for on their own, since the
        // sign-in screen may show before either is done.
        WAIT_COMPARE(service->count("POST", "/auth/logout"), 1);
        QVERIFY(!root->api().token());
        WAIT_VERIFY(!testing::store().entries.contains(QStringLiteral("session:") + service->baseUrl()));
        QVERIFY(!root->officeMode());
    }

    void officeSignOutEndsTheServiceSession() {
        service->onJson("GET", "/auth/profile",
                        {{"profile", {{"completed", true}, {"userKind", "ACCOUNTANT"}}}});
        // An empty list together with the ACCOUNTANT kind takes the start to the office, as in the
        // routing table's bookkeeper row.
        service->onJson("GET", "/organizations", Json::array());
        service->onJson("GET", "/office/clients", {{"clients", Json::array()}});
        service->onJson("POST", "/auth/logout", {{"message", "DOWN"}}, 503);
        auto root = start();
        WAIT_COMPARE(root->screen(), RootScreen::office);
        auto* signOut = root->navigator()->base()->findChild<QAbstractButton*>(QStringLiteral("signOut"));
        QVERIFY(signOut);
        signOut->click();
        // The service's refusal does not keep the user signed in here.
        WAIT_COMPARE(root->screen(), RootScreen::login);
        WAIT_COMPARE(service->count("POST", "/auth/logout"), 1);
        QVERIFY(!root->officeMode());
        QVERIFY(!root->api().token());
    }

    void officeSignOutLeavesAtOnce() {
        service->onJson("GET", "/auth/profile",
                        {{"profile", {{"completed", true}, {"userKind", "ACCOUNTANT"}}}});
        service->onJson("GET", "/organizations", Json::array());
        service->onJson("GET", "/office/clients", {{"clients", Json::array()}});
        service->on("POST", "/auth/logout", testing::FakeService::silence());
        auto root = start();
        WAIT_COMPARE(root->screen(), RootScreen::office);
        // The page is deleted after sign-out. The guarded pointer then turns null, which is how
        // the test sees that it has gone.
        QPointer<QWidget> office = root->navigator()->base();
        auto* signOut = office->findChild<QAbstractButton*>(QStringLiteral("signOut"));
        QVERIFY(signOut);
        // click() runs the connected handlers before it returns. The checks that follow do not
        // wait, so the screen change and the clearing of token and cookie must happen within the
        // click itself.
        signOut->click();
        // The sign-in screen at once, while the service has not answered.
        QCOMPARE(root->screen(), RootScreen::login);
        QVERIFY(!root->api().token());
        QVERIFY(!root->api().cookie());
        // The logout outlives the office page and carries the session it ends.
        WAIT_VERIFY(!office);
        WAIT_COMPARE(service->count("POST", "/auth/logout"), 1);
        const auto logout = service->requestsTo("POST", "/auth/logout").value(0);
        // The root's own token and cookie were already empty after the click, so these headers
        // show that the request kept the old session for itself.
        QCOMPARE(logout.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(logout.header("cookie"), QByteArray("kw=1"));
        WAIT_VERIFY(!testing::store().entries.contains(QStringLiteral("session:") + service->baseUrl()));
        QVERIFY(!root->officeMode());
    }

    void invalidOrganizationIsNotOpened() {
        auto root = start(false);
        // Start-up has to be over first, or its own move to sign-in could hide what signedIn()
        // does.
        WAIT_COMPARE(root->screen(), RootScreen::login);
        // Neither an array nor an object with an empty id opens anything, and the screen stays as
        // it was.
        root->signedIn(Json::array());
        root->signedIn(Json{{"id", ""}});
        QCOMPARE(root->screen(), RootScreen::login);
        // A numeric id counts, as 7 does in the routing table. The home screen is there when the
        // call returns.
        root->signedIn(Json{{"id", 12}, {"name", "X"}});
        QCOMPARE(root->screen(), RootScreen::home);
    }

    void finishingSignUpRunsStartUpAgain() {
        // Answers set for the same path are given out in order: the first request gets the
        // incomplete profile, the next the completed one. A last answer is repeated, as the single
        // organisation list below is served twice.
        service->onJson("GET", "/auth/profile", {{"profile", {{"completed", false}}}});
        service->onJson("GET", "/auth/profile", {{"profile", {{"completed", true}}}});
        service->onJson("GET", "/organizations", Json::array({org("o1", "Bakkerij")}));
        service->onJson("POST", "/auth/profile", {{"ok", true}});
        auto root = start();
        WAIT_COMPARE(root->screen(), RootScreen::onboarding);
        QCOMPARE(service->count("GET", "/auth/profile"), 1);
        // Attached only once onboarding shows, so its first record is the first screen after
        // sign-up and not one from the first start.
        QSignalSpy screens(root.get(), &Kwantel::screenChanged);
        auto* flow = qobject_cast<kwantel::OnboardingFlow*>(root->navigator()->base());
        QVERIFY(flow);
        flow->setSearchDelay(0);
        // Looks a widget up at the moment of use, since the fields belong to different steps of
        // the flow.
        const auto child = [flow](const char* name) {
            return flow->findChild<QWidget*>(QString::fromLatin1(name));
        };
        auto* next = qobject_cast<QPushButton*>(child("stepButton"));
        QVERIFY(next);
        // The shortest sign-up: a bookkeeper with a typed office name.
        WAIT_VERIFY(child("bookkeeperCard")->height() > 0);
        QTest::mouseClick(child("bookkeeperCard"), Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        // Steps count from 0: kind, office, person. Each one posts to the profile, so the next
        // step's fields are used only after the step number has moved on.
        WAIT_COMPARE(flow->step(), 1);
        qobject_cast<QCheckBox*>(child("notFinished"))->setChecked(true);
        QTest::keyClicks(child("kvkSearch"), QStringLiteral("Kantoor Smit"));
        QTest::mouseClick(next, Qt::LeftButton);
        WAIT_COMPARE(flow->step(), 2);
        QTest::keyClicks(child("firstName"), QStringLiteral("Sanne"));
        QTest::keyClicks(child("lastName"), QStringLiteral("de Vries"));
        QTest::keyClicks(child("mobile"), QStringLiteral("0612345678"));
        qobject_cast<QCheckBox*>(child("consent"))->setChecked(true);
        // A click on a disabled button does nothing, and the wait below would only run out;
        // checked here, the failure points at the form.
        QVERIFY(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        // The start-up road runs again: the splash, the profile, the list.
        WAIT_COMPARE(root->screen(), RootScreen::home);
        QCOMPARE(screens.at(0).at(0).value<RootScreen>(), RootScreen::splash);
        QCOMPARE(service->count("POST", "/auth/profile"), 3); // kind, office, person
        // After the last step: the profile again, then the list.
        const QStringList log = service->log();
        // The search starts from the last POST, so the profile request that led to onboarding
        // cannot count as the repeat. A missing entry gives -1 and fails the comparisons below.
        const qsizetype finished = log.lastIndexOf(QStringLiteral("POST /auth/profile"));
        const qsizetype profile = log.indexOf(QStringLiteral("GET /auth/profile"), finished);
        QVERIFY(profile > finished);
        QVERIFY(log.indexOf(QStringLiteral("GET /organizations"), profile) > profile);
        QCOMPARE(kwantel::json::text(*root->organization(), "id"), QStringLiteral("o1"));
        // The start-up road's list, then the home screen's status check.
        WAIT_COMPARE(service->count("GET", "/organizations"), 2);
    }

    void widthLimitFollowsWideLayouts() {
        // Narrower than the wide sign-in, wider than the column.
        auto root = start(false);
        // Replaces the 900 set by start(). At 960 the window is wider than the column's limit of
        // 820, so limited and unlimited widths can be told apart.
        root->resize(960, 800);
        WAIT_COMPARE(root->screen(), RootScreen::login);
        auto* column = root->findChild<QWidget*>(QStringLiteral("rootColumn"));
        QVERIFY(column);
        WAIT_COMPARE(column->width(), 820);
        // The wide layout lasts as long as this object lives, so deleting it is what gives the
        // width back.
        auto* holder = new QObject;
        kwantel::desktop_shell::holdWideLayout(holder);
        WAIT_COMPARE(column->width(), 960);
        delete holder;
        // QWIDGETSIZE_MAX is Qt's value for no limit. The delete does not bring the limit back at
        // once; the column returns from 960 to 820 only when the event loop runs.
        QCOMPARE(column->maximumWidth(), QWIDGETSIZE_MAX); // still wide in this frame
        WAIT_COMPARE(column->width(), 820);
    }
};

// A language switch re-texts and mirrors the whole window without losing
// what was typed.
class RootLanguageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The language is shared by the whole application, and a failed check leaves the test early.
    // Resetting it here keeps Arabic from reaching the tests that follow.
    void cleanup() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl); }

    void switchKeepsTypedTextAndMirrors() {
        testing::FakeService service;
        kwantel::Kwantel root(service.baseUrl(), QStringLiteral("http://127.0.0.1"));
        root.resize(1000, 700);
        root.show();
        WAIT_COMPARE(root.screen(), kwantel::Kwantel::Screen::login);
        // The sign-in screen, wrapped for wide windows.
        kwantel::Page* page = root.findChild<kwantel::Login*>();
        QVERIFY(page);
        auto* field = new QLineEdit(page);
        page->column()->addWidget(field);
        auto* label = new QLabel(page);
        page->column()->addWidget(label);
        // The function runs at once and again at each language switch. The Arabic text is the key:
        // t() gives the Dutch wording under nl and the key itself under Arabic.
        kwantel::l10n::live(
            label, [label] { label->setText(kwantel::l10n::t(QString::fromUtf8("محاسبك ببساطة"))); });
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("owner@bakkerij.nl"));
        QCOMPARE(label->text(), QStringLiteral("Boekhouden zonder gedoe"));

        std::unique_ptr<QToolButton> picker(kwantel::l10n::languagePicker());
        // The picker's entries are taken by position, 2 for Arabic and 0 for Dutch, so a new order
        // in the menu changes what this test does. The checks follow without a wait, as the switch
        // is complete when trigger() returns.
        picker->menu()->actions().at(2)->trigger();
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QVERIFY(root.isRightToLeft());
        // A widget made before the switch is mirrored as well, not just the window and later ones.
        QVERIFY(field->isRightToLeft());
        QCOMPARE(label->text(), QString::fromUtf8("محاسبك ببساطة"));
        QCOMPARE(field->text(), QStringLiteral("owner@bakkerij.nl"));
        QCOMPARE(root.screen(), kwantel::Kwantel::Screen::login);

        picker->menu()->actions().at(0)->trigger();
        QCOMPARE(label->text(), QStringLiteral("Boekhouden zonder gedoe"));
        QCOMPARE(field->text(), QStringLiteral("owner@bakkerij.nl"));
    }
};

// Both classes declare Q_OBJECT in a .cpp file, so the moc output has to be included here, after
// their definitions.
KWANTEL_TEST(RootTest)
KWANTEL_TEST(RootLanguageTest)
#include "test_root.moc"
