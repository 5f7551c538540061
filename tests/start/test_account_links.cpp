// Account links: the parser, the new-password page and the root's handling
// of reset, invitation and confirmation links.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "platform/platform.h"
#include "sign_in/login.h"
#include "start/account_links.h"
#include "start/root.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using kwantel::AccountLink;
using kwantel::AppLanguage;
using kwantel::Json;
using kwantel::Kwantel;
namespace json = kwantel::json;

namespace {
// Tests account links at three levels: the parser over a table of links, the new-password page on
// its own, and the root as a whole. In the root tests a link enters through the platform's link
// source, after which the root may ask a question, open the password page or send a request; the
// result is read from its screen, message, navigator and session, and from the requests the fake
// service logged. An answer of the service has to be registered before the step that asks for it.
// The token used throughout has 64 lower-case hexadecimal digits.
const QString kLinkToken = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// The parser is given this bare host and the root the origin below; both must name the same host,
// or the web links accepted in the table would be refused by the root.
const QString kWebHost = QStringLiteral("app.kwantel.test");
const QString kWebOrigin = QStringLiteral("https://app.kwantel.test");
} // namespace

// A link is accepted when three things hold: it has the program's own scheme or the web host, a
// known kind in the right place, and a token of exactly 64 lower-case hexadecimal digits.
// Otherwise parse gives an empty optional.
class AccountLinkTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("kind"); // empty: no link
        const QString t = kLinkToken;
        // In a link with the program's own scheme the kind stands where a URL has its host, and
        // the token may be in the fragment or in the query.
        QTest::newRow("scheme, fragment") << "kwantel://verify-email#token=" + t << "verify-email";
        QTest::newRow("scheme, query") << "kwantel://verify-email?token=" + t << "verify-email";
        QTest::newRow("scheme, reset") << "kwantel://reset-password#token=" + t << "reset-password";
        QTest::newRow("scheme, invite") << "kwantel://invite#token=" + t << "invite";
        // QUrl turns the scheme into lower case, so capitals there make no difference.
        QTest::newRow("scheme in capitals") << "KWANTEL://invite#token=" + t << "invite";
        // The query's "zz" is no valid token, so this row passes only if the fragment is read
        // first.
        QTest::newRow("fragment before query") << "kwantel://invite?token=zz#token=" + t << "invite";
        // A fragment that has no token at all does not count: the query is then used.
        QTest::newRow("fragment without token, query with") << "kwantel://invite?token=" + t + "#from=mail"
                                                            << "invite";
        QTest::newRow("web, query") << "https://app.kwantel.test/reset-password?token=" + t
                                    << "reset-password";
        QTest::newRow("web, fragment") << "https://app.kwantel.test/invite#token=" + t << "invite";
        // For the web host, http is accepted as well as https.
        QTest::newRow("web, other scheme")
            << "http://app.kwantel.test/verify-email?token=" + t << "verify-email";
        // Only the first part of the path decides the kind: /invite/accept is an invitation, while
        // /x/invite further down is no link.
        QTest::newRow("web, extra path") << "https://app.kwantel.test/invite/accept?token=" + t << "invite";
        QTest::newRow("extra query") << "https://app.kwantel.test/invite?utm=mail&token=" + t + "&x=1"
                                     << "invite";
        QTest::newRow("scheme, extra path") << "kwantel://verify-email/now#token=" + t << "verify-email";
        QTest::newRow("web, other host") << "https://evil.test/invite?token=" + t << "";
        // The host is compared as a whole, so neither a sub-domain nor the host's name inside
        // another site's path will do.
        QTest::newRow("web, sub-domain") << "https://www.app.kwantel.test/invite?token=" + t << "";
        QTest::newRow("web, host as path") << "https://evil.test/app.kwantel.test/invite?token=" + t << "";
        QTest::newRow("web, kind not first") << "https://app.kwantel.test/x/invite?token=" + t << "";
        QTest::newRow("web, empty path") << "https://app.kwantel.test?token=" + t << "";
        // This address has a path but no host, and its scheme is neither the program's own nor a
        // web one.
        QTest::newRow("other scheme") << "mailto:invite?token=" + t << "";
        QTest::newRow("wrong scheme, right kind") << "kwantil://invite#token=" + t << "";
        QTest::newRow("unknown kind") << "kwantel://delete-account#token=" + t << "";
        // QUrl keeps the case of a path, unlike that of scheme and host, so INVITE does not equal
        // "invite".
        QTest::newRow("kind in capitals on the web") << "https://app.kwantel.test/INVITE?token=" + t << "";
        QTest::newRow("upper-case token") << "kwantel://invite#token=" + t.toUpper() << "";
        // The length is exact: one digit fewer or one more than 64 is refused.
        QTest::newRow("63 digits") << "kwantel://invite#token=" + t.left(63) << "";
        QTest::newRow("65 digits") << "kwantel://invite#token=" + t + "0"
                                   << "";
        QTest::newRow("not hexadecimal") << "kwantel://invite#token=" + t.left(63) + "g"
                                         << "";
        // %0A is an escaped line break. A regular expression closed with a plain $ would still
        // match before a final line break, so the token has to be matched up to its very end.
        QTest::newRow("line break after") << "kwantel://invite#token=" + t + "%0A"
                                          << "";
        QTest::newRow("no token") << "kwantel://invite"
                                  << "";
        QTest::newRow("empty token") << "kwantel://invite#token="
                                     << "";
        // A token that is present but empty still wins over the good one in the query, and the
        // link is refused. Compare the row above where the fragment has no token key and the query
        // is used.
        QTest::newRow("empty fragment token hides query") << "kwantel://invite?token=" + t + "#token="
                                                          << "";
    }
    void parse() {
        QFETCH(QString, link);
        QFETCH(QString, kind);
        const auto parsed = AccountLink::parse(QUrl(link), kWebHost);
        if (kind.isEmpty()) {
            // The link is printed on failure, since the value of an optional would say little.
            QVERIFY2(!parsed, qPrintable(link));
        } else {
            QVERIFY2(parsed, qPrintable(link));
            QCOMPARE(parsed->kind, kind);
            QCOMPARE(parsed->token, kLinkToken);
        }
    }

    void noWebHostMeansNoWebLinks() {
        // This link has an empty host, which equals the empty web host; a bare comparison would
        // accept it. Without a web host, web links are therefore refused, while the program's own
        // scheme goes on working.
        QVERIFY(!AccountLink::parse(QUrl("https:///invite?token=" + kLinkToken), QString()));
        QVERIFY(AccountLink::parse(QUrl("kwantel://invite#token=" + kLinkToken), QString()));
    }
};
KWANTEL_TEST(AccountLinkTest)

class SetPasswordPageTest : public QObject, public testing::ScreenBench {
    Q_OBJECT

    struct Page {
        // Plain pointers into the shown page, valid only while it is open: busyWhileSaving no
        // longer uses them once the navigator is empty.
        kwantel::SetPasswordPage* page;
        QLineEdit* password;
        QLineEdit* repeat;
        QPushButton* save;
        QLabel* error;
    };
    Page open() {
        auto* page = new kwantel::SetPasswordPage(*api, kLinkToken);
        nav->show(page);
        return {page, testing::child<QLineEdit>(page, "newPassword"),
                testing::child<QLineEdit>(page, "repeatPassword"),
                testing::child<QPushButton>(page, "savePassword"),
                testing::child<QLabel>(page, "setPasswordError")};
    }

  private Q_SLOTS:
    // Qt Test runs init and cleanup around every row of a table, so each row gets its own bench
    // and request log.
    void init() { openBench({500, 700}, kWebOrigin); }
    void cleanup() { closeBench(); }

    void checksBeforeSending_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("error");
        // "abcdefghijk" has 11 characters, one short of the limit. The rows below use 12, so they
        // pass the length check and reach the comparison of the two fields.
        QTest::newRow("11 characters") << "abcdefghijk"
                                       << "abcdefghijk"
                                       << "Use at least 12 characters.";
        QTest::newRow("different repeat") << "abcdefghijkl"
                                          << "abcdefghijkm"
                                          << "The passwords do not match.";
        // Nothing is trimmed: the space at the end makes the repeat 13 characters long and
        // therefore different.
        QTest::newRow("repeat with a space") << "abcdefghijkl"
                                             << "abcdefghijkl "
                                             << "The passwords do not match.";
    }
    void checksBeforeSending() {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, error);
        const Page p = open();
        QTest::keyClicks(p.password, password);
        QTest::keyClicks(p.repeat, repeat);
        QTest::mouseClick(p.save, Qt::LeftButton);
        WAIT_COMPARE(p.error->text(), error);
        QVERIFY(p.error->isVisible());
        // Letting the program settle gives a request sent by mistake the time to arrive; only then
        // does a count of 0 show that the check was made before sending.
        QVERIFY(testing::settle());
        QCOMPARE(service->requests().size(), 0);
    }

    void savesAndClosesWithTheCredentials() {
        service->onJson("POST", "/auth/password-reset/confirm",
                        {{"ok", true}, {"email", "sanne@example.nl"}});
        // The page is pushed here instead of opened with open(), because this test needs the
        // result with which it closes.
        auto* page = new kwantel::SetPasswordPage(*api, kLinkToken);
        testing::Pushed pushed;
        testing::pushAndRecord(nav.get(), page, &pushed);
        auto* password = page->findChild<QLineEdit*>("newPassword");
        auto* repeat = page->findChild<QLineEdit*>("repeatPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(repeat->echoMode(), QLineEdit::Password);
        // Spaces at either end belong to the password.
        QTest::keyClicks(password, QStringLiteral(" lange zin 2026 "));
        QTest::keyClicks(repeat, QStringLiteral(" lange zin 2026 "));
        QTest::keyClick(repeat, Qt::Key_Return); // Enter in the repeat field saves
        WAIT_VERIFY(pushed.closed);
        // value(0) gives an empty request if none arrived, so the comparison below fails instead
        // of reading past the end of the list.
        const auto r = service->requestsTo("POST", "/auth/password-reset/confirm").value(0);
        // The whole body is compared: token and password go out and nothing else, as the page does
        // not know the address until the service answers.
        QCOMPARE(r.json, Json({{"token", kLinkToken.toStdString()}, {"password", " lange zin 2026 "}}));
        // The result joins two sources: the address comes from the service's answer, the password
        // from what was typed.
        const QVariantMap credentials = pushed.result.toMap();
        QCOMPARE(credentials.value("email").toString(), QStringLiteral("sanne@example.nl"));
        QCOMPARE(credentials.value("password").toString(), QStringLiteral(" lange zin 2026 "));
    }

    void answerWithoutEmailGivesAnEmptyAddress() {
        // The answer is an array, in which there is no "email" to look up. The password has been
        // saved by then, so the page must still close, with an empty address.
        service->onJson("POST", "/auth/password-reset/confirm", Json::array());
        auto* page = new kwantel::SetPasswordPage(*api, kLinkToken);
        testing::Pushed pushed;
        testing::pushAndRecord(nav.get(), page, &pushed);
        QTest::keyClicks(page->findChild<QLineEdit*>("newPassword"), QStringLiteral("correct horse battery"));
        QTest::keyClicks(page->findChild<QLineEdit*>("repeatPassword"),
                         QStringLiteral("correct horse battery"));
        QTest::mouseClick(page->findChild<QPushButton*>("savePassword"), Qt::LeftButton);
        WAIT_VERIFY(pushed.closed);
        QCOMPARE(pushed.result.toMap().value("email").toString(), QString());
    }

    void failureKeepsThePageOpen() {
        // The service puts its code in "message"; the page has to show a sentence for it instead
        // of the bare code.
        service->onJson("POST", "/auth/password-reset/confirm", {{"message", "INVALID_TOKEN"}}, 400);
        const Page p = open();
        QTest::keyClicks(p.password, QStringLiteral("correct horse battery"));
        QTest::keyClicks(p.repeat, QStringLiteral("correct horse battery"));
        QTest::mouseClick(p.save, Qt::LeftButton);
        WAIT_COMPARE(p.error->text(),
                     QStringLiteral("This link expired or was already used. Ask for a new one "
                                    "with “Forgot password?”."));
        // The button is waited for separately, as it may become usable again slightly later than
        // the error appears.
        WAIT_VERIFY(p.save->isEnabled());
        QCOMPARE(nav->top(), p.page);
        // The typed password stays in its field, so a second try needs no retyping.
        QCOMPARE(p.password->text(), QStringLiteral("correct horse battery"));
    }

    void busyWhileSaving() {
        // The service keeps the request waiting until release(). Without this the answer could
        // arrive before the busy state is looked at.
        service->hold("POST", "/auth/password-reset/confirm");
        service->onJson("POST", "/auth/password-reset/confirm", {{"email", "a@b.nl"}});
        const Page p = open();
        QTest::keyClicks(p.password, QStringLiteral("correct horse battery"));
        QTest::keyClicks(p.repeat, QStringLiteral("correct horse battery"));
        QTest::mouseClick(p.save, Qt::LeftButton);
        // Once the service holds the request, saving has certainly begun and the checks below see
        // the page while it is busy.
        WAIT_COMPARE(service->held("POST", "/auth/password-reset/confirm"), 1);
        QVERIFY(!p.save->isEnabled());
        QTest::keyClick(p.repeat, Qt::Key_Return); // ignored while busy
        QVERIFY(p.page->findChild<QWidget*>("savingSpinner")->isVisible());
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/password-reset/confirm"), 1);
        service->release();
        WAIT_COMPARE(nav->depth(), 0);
        // Counted again after the page has closed: the Return pressed meanwhile was dropped, not
        // kept for later.
        QCOMPARE(service->count("POST", "/auth/password-reset/confirm"), 1);
    }

    void eyeShowsBothFields() {
        const Page p = open();
        auto* eye = p.page->findChild<QAction*>("togglePasswords");
        QVERIFY(eye);
        // One action switches both fields, and a second trigger hides them again.
        eye->trigger();
        QCOMPARE(p.password->echoMode(), QLineEdit::Normal);
        QCOMPARE(p.repeat->echoMode(), QLineEdit::Normal);
        eye->trigger();
        QCOMPARE(p.repeat->echoMode(), QLineEdit::Password);
    }
};
KWANTEL_TEST(SetPasswordPageTest)

// The root's handling of links, against the fake service.
class RootLinksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    // Declared after the service, so it is destroyed first even without cleanup().
    std::unique_ptr<Kwantel> root;

    const QString resetLink = "kwantel://reset-password#token=" + kLinkToken;
    const QString inviteLink = "kwantel://invite#token=" + kLinkToken;
    const QString verifyLink = "kwantel://verify-email#token=" + kLinkToken;

    static Json org(int id, const char* name) {
        return {
            {"id", id}, {"name", name}, {"role", "OWNER"}, {"legal_form", "EENMANSZAAK"}, {"is_demo", false}};
    }
    // The key contains the service's address. It must equal the key the root uses, or the stored
    // session would not be found and the root would start signed out.
    QString sessionKey() const { return QStringLiteral("session:") + service->baseUrl(); }
    void storeSession() {
        // Must be done before the root is built, since restoring the session is part of its
        // start-up.
        testing::store().entries.insert(sessionKey(),
                                        QStringLiteral(R"({"cookie":"kw_session=1","token":"t1"})"));
    }
    void profile(bool completed = true) {
        // With completed false the root goes to the sign-up screen instead of on to the
        // organisations' screens.
        service->onJson("GET", "/auth/profile",
                        {{"profile", {{"completed", completed}, {"userKind", "BUSINESS_OWNER"}}}});
    }
    // A stored session of a user with these organisations.
    void signedInWith(const Json& organizations) {
        // The number of organisations decides where start() ends: one opens the home screen, two
        // open the office.
        storeSession();
        profile();
        service->onJson("GET", "/organizations", organizations);
    }
    // Starts the root and waits until its start-up road has ended.
    void start() {
        root = std::make_unique<Kwantel>(service->baseUrl(), kWebOrigin);
        // A spy can be attached only once the root exists, so this relies on restored being
        // emitted later from the event loop and not inside the constructor.
        QSignalSpy restored(root.get(), &Kwantel::restored);
        root->resize(800, 700);
        root->show();
        WAIT_COMPARE(restored.count(), 1);
    }
    void deliver(const QString& link) { kwantel::platform::registry().appLinks().deliver(QUrl(link)); }
    QString said() const { return root->messenger()->lastText(); }
    // The requests of the links themselves, without the sign-in screen's
    // own start-up requests.
    QStringList linkLog() const {
        QStringList out;
        for (const QString& line : service->log())
            if (line != QLatin1String("GET /config") &&
                line != QLatin1String("GET /auth/federated/providers"))
                out.append(line);
        return out;
    }
    kwantel::SetPasswordPage* passwordPage() const {
        // Null when another page, or none, is on top, which lets callers wait on this function.
        return qobject_cast<kwantel::SetPasswordPage*>(root->navigator()->top());
    }
    // Waits for the question `dialogName` and answers it with `button` (an
    // empty button: Esc).
    void answer(const QString& dialogName, const QString& button) {
        QDialog* dialog = nullptr;
        // The dialog is looked up anew at each try, because it opens some time after the link was
        // delivered. This line is reached only after deliver() has returned, so the root must show
        // its questions without blocking the caller.
        WAIT_VERIFY((dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) &&
                    dialog->objectName() == dialogName);
        if (button.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QPushButton* chosen = nullptr;
            // Buttons are found by their visible text, which is why init() sets the language to
            // English.
            for (auto* b : dialog->findChildren<QPushButton*>())
                if (b->text() == button)
                    chosen = b;
            QVERIFY(chosen);
            QTest::mouseClick(chosen, Qt::LeftButton);
        }
        // Waiting until the question has gone keeps a next call from finding the same dialog
        // again.
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }
    void choosePassword(const QString& password) {
        // The page opens only after the link, and possibly a question, has been handled, so its
        // pointer is fetched after the wait.
        WAIT_VERIFY(passwordPage());
        auto* page = passwordPage();
        QTest::keyClicks(page->findChild<QLineEdit*>("newPassword"), password);
        QTest::keyClicks(page->findChild<QLineEdit*>("repeatPassword"), password);
        QTest::mouseClick(page->findChild<QPushButton*>("savePassword"), Qt::LeftButton);
    }

  private Q_SLOTS:
    void init() {
        // Tests store a session or set a first link before they build the root, so the platform
        // has to be installed before anything else.
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
    }
    void cleanup() {
        // The root goes first, so that it sends nothing to a service that no longer exists.
        root.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    void startLinkWaitsForTheStartUpRoad() {
        // The program was started by a link while the session is still being
        // restored: the link is handled only after the road has ended.
        signedInWith(Json::array({org(7, "Bakkerij")}));
        service->onJson("POST", "/auth/email/confirm", {{"ok", true}});
        // Holding the profile stops the start-up halfway, which gives the test time to deliver a
        // second link before it ends.
        service->hold("GET", "/auth/profile");
        kwantel::platform::registry().appLinks().setInitialLink(QUrl(verifyLink));
        // The counter belongs to the whole program and keeps its value between tests, so only the
        // difference is compared.
        const int changes = kwantel::onboarding::accountChanged().value();
        root = std::make_unique<Kwantel>(service->baseUrl(), kWebOrigin);
        QSignalSpy restored(root.get(), &Kwantel::restored);
        // A second link arrives while the session is still being restored.
        WAIT_COMPARE(service->held("GET", "/auth/profile"), 1);
        // Sixty-four times "e" is a valid token too, and unlike the first, so the two
        // confirmations can be told apart.
        deliver("kwantel://verify-email#token=" + QString(64, QLatin1Char('e')));
        QVERIFY(testing::settle());
        // Neither link may be confirmed while the profile is held.
        QCOMPARE(service->count("POST", "/auth/email/confirm"), 0);
        service->release();
        WAIT_COMPARE(restored.count(), 1);
        WAIT_COMPARE(service->count("POST", "/auth/email/confirm"), 2);
        const QStringList log = service->log();
        // Fetching the organisations belongs to the start-up, so its place before the first
        // confirmation in the log shows that the links waited.
        QVERIFY(log.indexOf("GET /organizations") < log.indexOf("POST /auth/email/confirm"));
        // Both links are confirmed; the two requests go out together, so
        // the order in which they arrive is not theirs to keep.
        QStringList tokens;
        for (const auto& request : service->requestsTo("POST", "/auth/email/confirm"))
            tokens << QString::fromStdString(request.json.value("token", std::string()));
        tokens.sort();
        QStringList expected{kLinkToken, QString(64, QLatin1Char('e'))};
        expected.sort();
        QCOMPARE(tokens, expected);
        WAIT_COMPARE(kwantel::onboarding::accountChanged().value(), changes + 2);
        QCOMPARE(root->screen(), Kwantel::Screen::home);
    }

    void verifyLinkWhileRunning_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("raised");
        // The last column is the rise of accountChanged: 1 for a confirmed address, 0 for a
        // refused link, which changes nothing in the account.
        QTest::newRow("confirmed") << 200 << "Your email address is confirmed." << 1;
        QTest::newRow("used") << 400 << "This link expired or was already used." << 0;
    }
    void verifyLinkWhileRunning() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, raised);
        service->onJson("POST", "/auth/email/confirm", {{"message", status == 200 ? "" : "INVALID_TOKEN"}},
                        status);
        start(); // nobody signed in: the sign-in screen
        QCOMPARE(root->screen(), Kwantel::Screen::login);
        const int changes = kwantel::onboarding::accountChanged().value();
        deliver(verifyLink);
        WAIT_COMPARE(said(), message);
        QCOMPARE(kwantel::onboarding::accountChanged().value(), changes + raised);
    }

    void webLinkOfTheWebHost() {
        service->onJson("POST", "/auth/email/confirm", {{"ok", true}});
        start();
        // The link of the other host goes first. Had it been handled too, the service would have
        // counted two confirmations instead of one.
        deliver("https://evil.test/verify-email?token=" + kLinkToken);
        deliver("https://app.kwantel.test/verify-email?token=" + kLinkToken);
        WAIT_COMPARE(said(), QStringLiteral("Your email address is confirmed."));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/email/confirm"), 1);
    }

    void malformedLinksAreIgnoredSilently() {
        start();
        // One token has capitals and the other 63 digits. Ignoring them silently means no request,
        // no page and no message.
        deliver("kwantel://verify-email#token=" + kLinkToken.toUpper());
        deliver("kwantel://reset-password#token=" + kLinkToken.left(63));
        QVERIFY(testing::settle());
        QCOMPARE(linkLog(), QStringList());
        QCOMPARE(root->navigator()->depth(), 0);
        QCOMPARE(said(), QString());
    }

    void resetWhileSignedInEndsOnTheSignInScreen() {
        signedInWith(Json::array({org(7, "Bakkerij")}));
        service->onJson("POST", "/auth/password-reset/confirm",
                        {{"ok", true}, {"email", "sanne@example.nl"}});
        start();
        QCOMPARE(root->screen(), Kwantel::Screen::home);
        // A page of the session stays open on top.
        root->navigator()->show(new kwantel::Page);
        deliver(resetLink);
        // The question comes only because somebody is signed in; the tests that start signed out
        // go straight to the password page.
        answer("resetLinkDialog", "Continue");
        choosePassword(QStringLiteral("correct horse battery"));
        WAIT_COMPARE(root->screen(), Kwantel::Screen::login);
        // The session must be gone from the store as well as from memory, or the next start would
        // restore it.
        QVERIFY(!testing::store().entries.contains(sessionKey()));
        QVERIFY(!root->api().token());
        QCOMPARE(root->navigator()->depth(), 0);
        auto* login = root->navigator()->base()->findChild<kwantel::Login*>();
        QVERIFY(login);
        const kwantel::Prefill expected{{"email", "sanne@example.nl"}, {"password", "correct horse battery"}};
        // The root keeps the prefill and hands it to the sign-in screen: the address from the
        // service's answer and the password just chosen.
        QCOMPARE(login->prefill(), std::optional<kwantel::Prefill>(expected));
        QCOMPARE(root->prefill(), std::optional<kwantel::Prefill>(expected));
        QVERIFY(!root->officeMode());
        QVERIFY(!root->organization());
    }

    void resetFromTheOfficeClearsOfficeMode() {
        // Two organisations make the root start in the office, with office mode on; the reset has
        // to switch that off along with the session.
        signedInWith(Json::array({org(7, "A"), org(8, "B")}));
        service->onJson("POST", "/auth/password-reset/confirm", {{"email", "kantoor@example.nl"}});
        start();
        QCOMPARE(root->screen(), Kwantel::Screen::office);
        deliver(resetLink);
        answer("resetLinkDialog", "Continue");
        choosePassword(QStringLiteral("correct horse battery"));
        WAIT_COMPARE(root->screen(), Kwantel::Screen::login);
        QVERIFY(!root->officeMode());
        QCOMPARE(root->prefill()->value("email"), QStringLiteral("kantoor@example.nl"));
    }

    void signOutAfterAResetSignInOnTheOfficeStaysSignedOut() {
        // No session is stored, so the root starts on the sign-in screen. The profile,
        // organisations and office answers serve the sign-in that follows the reset.
        profile();
        service->onJson("GET", "/config", {{"production", true}});
        service->onJson("POST", "/auth/password-reset/confirm", {{"email", "kantoor@example.nl"}});
        service->onJson("POST", "/auth/login", {{"token", "t1"}});
        service->onJson("GET", "/organizations", Json::array({org(7, "A"), org(8, "B")}));
        service->onJson("GET", "/office/clients", Json::object());
        service->onJson("POST", "/auth/logout", {{"ok", true}});
        start();
        deliver(resetLink);
        choosePassword(QStringLiteral("correct horse battery"));
        // Nobody presses a sign-in button: the prefilled screen signs in by itself, with a single
        // login request.
        WAIT_COMPARE(root->screen(), Kwantel::Screen::office);
        QCOMPARE(service->count("POST", "/auth/login"), 1);
        // The prefill is dropped once it has served. If it were kept, signing out would bring back
        // a filled sign-in screen that signs in again at once.
        QVERIFY(!root->prefill());
        auto* signOut = root->findChild<QToolButton*>("signOut");
        QVERIFY(signOut);
        QTest::mouseClick(signOut, Qt::LeftButton);
        WAIT_COMPARE(root->screen(), Kwantel::Screen::login);
        QVERIFY(!root->prefill());
        auto* login = root->navigator()->base()->findChild<kwantel::Login*>();
        QVERIFY(login);
        QVERIFY(!login->prefill());
        QCOMPARE(login->findChild<QLineEdit*>("password")->text(), QString());
        // The screen changes without waiting for the service, so the logout request gets a wait of
        // its own.
        WAIT_COMPARE(service->count("POST", "/auth/logout"), 1);
        QVERIFY(testing::settle());
        // Not signed in again by itself.
        QCOMPARE(service->count("POST", "/auth/login"), 1);
        QCOMPARE(root->screen(), Kwantel::Screen::login);
    }

    void resetWhileSignedOutKeepsNoSession() {
        service->onJson("POST", "/auth/password-reset/confirm", {{"email", "a@example.nl"}});
        start();
        // Kept only to compare addresses; the page may have been deleted by the time of the
        // comparison, so it must not be dereferenced.
        auto* before = root->navigator()->base();
        deliver(resetLink);
        choosePassword(QStringLiteral("correct horse battery"));
        WAIT_VERIFY(root->prefill());
        // A new prefill gives a fresh sign-in screen.
        QVERIFY(root->navigator()->base() != before);
        // Nobody was signed in, so there was no stored session to remove.
        QCOMPARE(testing::store().removes, 0);
    }

    void leavingThePasswordPageChangesNothing() {
        signedInWith(Json::array({org(7, "Bakkerij")}));
        start();
        auto* home = root->navigator()->base();
        deliver(resetLink);
        answer("resetLinkDialog", "Continue");
        WAIT_VERIFY(passwordPage());
        // Going back closes the page without credentials, and the root must then leave the session
        // alone.
        QVERIFY(root->navigator()->back());
        WAIT_COMPARE(root->navigator()->depth(), 0);
        QVERIFY(testing::settle());
        QCOMPARE(root->screen(), Kwantel::Screen::home);
        // The same page object as before: the home screen was not even rebuilt.
        QCOMPARE(root->navigator()->base(), home);
        QVERIFY(testing::store().entries.contains(sessionKey()));
        QVERIFY(!root->prefill());
    }

    void inviteBeforeSignInIsAcceptedAfterIt() {
        service->onJson("POST", "/auth/invitations/accept", {{"organizationId", 8}, {"role", "REVIEWER"}});
        service->onJson("GET", "/organizations", Json::array({org(7, "Eigen zaak"), org(8, "Studio Noord")}));
        start();
        QCOMPARE(root->screen(), Kwantel::Screen::login);
        deliver(inviteLink);
        WAIT_COMPARE(
            said(),
            QStringLiteral("Sign in with the invited email address; we will then accept the invitation."));
        // Nobody is signed in, so the token is kept and no request is sent until there is a
        // session to accept it with.
        QCOMPARE(root->pendingInvite(), std::optional<QString>(kLinkToken));
        QCOMPARE(linkLog(), QStringList());

        // Reports a completed sign-in directly, without going through the sign-in form; this is
        // what brings up the question about the kept invitation.
        root->signedIn(org(7, "Eigen zaak"));
        answer("inviteDialog", "Accept");
        // The token is let go once the question is answered, before the acceptance is reported, so
        // a later sign-in does not ask again.
        QVERIFY(!root->pendingInvite());
        WAIT_COMPARE(said(), QStringLiteral("Invitation accepted."));
        // The home screen loads on its own meanwhile; the organisations are
        // fetched again after the invitation was accepted.
        const QStringList log = linkLog();
        const auto accepted = log.indexOf(QStringLiteral("POST /auth/invitations/accept"));
        QVERIFY(accepted >= 0);
        // The search starts at the acceptance, so an earlier fetch by the home screen does not
        // count; if none follows, indexOf gives -1 and the check fails.
        QVERIFY(log.indexOf(QStringLiteral("GET /organizations"), accepted) > accepted);
        QCOMPARE(service->requestsTo("POST", "/auth/invitations/accept").value(0).json,
                 Json({{"token", kLinkToken.toStdString()}}));
        // The root moves from organisation 7, with which the user signed in, to 8, the one named
        // in the service's answer.
        QCOMPARE(json::text(*root->organization(), "name"), QStringLiteral("Studio Noord"));
        QVERIFY(root->officeMode()); // two organisations
        QCOMPARE(root->screen(), Kwantel::Screen::home);
    }

    void aLaterInviteReplacesTheKeptOne() {
        start();
        deliver(inviteLink);
        // A valid token of another value. Only one invitation is kept, so the second takes the
        // place of the first.
        const QString other(64, QLatin1Char('a'));
        deliver("kwantel://invite#token=" + other);
        WAIT_COMPARE(root->pendingInvite(), std::optional<QString>(other));
    }

    void inviteWhileTheOfficeShowsOpensTheOrganisation() {
        signedInWith(Json::array({org(7, "A"), org(8, "B")}));
        // The id comes as the text "8" here and as the number 8 in the list of organisations; the
        // two must be recognised as equal.
        service->onJson("POST", "/auth/invitations/accept", {{"organizationId", "8"}});
        start();
        QCOMPARE(root->screen(), Kwantel::Screen::office);
        // Clears the log of the start-up, so that the fetch of the organisations counted at the
        // end was caused by the invitation.
        service->clearRequests();
        deliver(inviteLink);
        answer("inviteDialog", "Accept");
        WAIT_COMPARE(root->screen(), Kwantel::Screen::home);
        QCOMPARE(json::display(json::member(*root->organization(), "id")), QStringLiteral("8"));
        QVERIFY(root->officeMode()); // the way back to the office
        QCOMPARE(said(), QStringLiteral("Invitation accepted."));
        QCOMPARE(service->log().filter("/auth/invitations"), QStringList({"POST /auth/invitations/accept"}));
        QVERIFY(service->count("GET", "/organizations") >= 1);
    }

    void acceptedInviteOfAnUnlistedOrganisationKeepsTheScreen() {
        signedInWith(Json::array({org(7, "A")}));
        // Organisation 99 is not in the fetched list, so there is nothing to open: the acceptance
        // is reported and the home screen stays the same object.
        service->onJson("POST", "/auth/invitations/accept", {{"organizationId", 99}});
        start();
        auto* home = root->navigator()->base();
        deliver(inviteLink);
        answer("inviteDialog", "Accept");
        WAIT_COMPARE(said(), QStringLiteral("Invitation accepted."));
        QCOMPARE(root->navigator()->base(), home);
        QVERIFY(!root->officeMode());
    }

    void refusedInviteSaysSo() {
        signedInWith(Json::array({org(7, "A")}));
        // The 403 and its code lead to one general sentence that covers expired, used and wrongly
        // addressed invitations alike.
        service->onJson("POST", "/auth/invitations/accept", {{"message", "INVITATION_EMAIL_MISMATCH"}}, 403);
        start();
        deliver(inviteLink);
        answer("inviteDialog", "Accept");
        WAIT_COMPARE(
            said(),
            QStringLiteral("This invitation expired, was already used or is for another email address."));
        QCOMPARE(root->screen(), Kwantel::Screen::home);
    }

    void inviteDuringSignUpKeepsTheSignUp() {
        storeSession();
        // An unfinished profile makes the root start in the sign-up.
        profile(false);
        service->onJson("POST", "/auth/invitations/accept", {{"organizationId", 8}});
        service->onJson("GET", "/organizations", Json::array({org(8, "B")}));
        start();
        QCOMPARE(root->screen(), Kwantel::Screen::onboarding);
        deliver(inviteLink);
        answer("inviteDialog", "Accept");
        WAIT_COMPARE(said(), QStringLiteral("Invitation accepted."));
        QCOMPARE(root->screen(), Kwantel::Screen::onboarding);
        // The organisation changes underneath while the sign-up stays on screen, so what was
        // filled in there is not interrupted.
        QCOMPARE(json::display(json::member(*root->organization(), "id")), QStringLiteral("8"));
    }

    void resetWhileSignedInAsksFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << "Cancel";
        // An empty button makes answer() press Esc, which must have the same effect as Cancel.
        QTest::newRow("escape") << "";
    }
    void resetWhileSignedInAsksFirst() {
        QFETCH(QString, button);
        signedInWith(Json::array({org(7, "Bakkerij")}));
        start();
        auto* home = root->navigator()->base();
        deliver(resetLink);
        answer("resetLinkDialog", button);
        // Lets work queued by the closing dialog run first; otherwise a page opened by mistake
        // could appear just after the check.
        QCoreApplication::processEvents();
        QVERIFY(!passwordPage());
        QCOMPARE(root->navigator()->depth(), 0);
        QCOMPARE(root->navigator()->base(), home);
        QCOMPARE(root->screen(), Kwantel::Screen::home);
        // Refusing the question must leave everything in place: pages, token, stored session, and
        // no reset request.
        QVERIFY(root->api().token());
        QVERIFY(testing::store().entries.contains(sessionKey()));
        QCOMPARE(linkLog().filter("password-reset"), QStringList());
    }

    void inviteAsksFirst_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("button");
        QTest::newRow("signed in, cancel") << true << "Cancel";
        QTest::newRow("signed in, escape") << true << "";
        // Here the question comes only after the sign-in, from the kept token, and must be just as
        // easy to refuse.
        QTest::newRow("kept until sign-in, cancel") << false << "Cancel";
    }
    void inviteAsksFirst() {
        QFETCH(bool, signedIn);
        QFETCH(QString, button);
        service->onJson("POST", "/auth/invitations/accept", {{"organizationId", 8}});
        if (signedIn)
            signedInWith(Json::array({org(7, "A"), org(8, "B")}));
        start();
        deliver(inviteLink);
        if (!signedIn) {
            // The sign-in may be reported only once the token is kept, or there would be no
            // invitation to ask about.
            WAIT_VERIFY(root->pendingInvite());
            root->signedIn(org(7, "A"));
        }
        // Taken after the hint to sign in may have appeared, so the comparison below shows that
        // refusing adds no message of its own.
        const QString before = said();
        answer("inviteDialog", button);
        QCoreApplication::processEvents();
        QCOMPARE(service->count("POST", "/auth/invitations/accept"), 0);
        QCOMPARE(said(), before);
        // Refusing also drops the kept token, so the question does not return at the next sign-in.
        QVERIFY(!root->pendingInvite());
    }
};
KWANTEL_TEST(RootLinksTest)

#include "test_account_links.moc"
