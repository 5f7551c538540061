// Two-step sign-in and passkeys against the fake service: the code dialog,
// the two-step page (turning on and off, recovery codes, the codes-app link),
// the security set-up page on a navigation stack, and the passkeys list.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "platform/platform.h"
#include "sign_in/passkey_auth.h"
#include "sign_in/two_step.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using kwantel::Api;
using kwantel::AppLanguage;
using kwantel::Json;
using kwantel::Navigator;
using kwantel::Page;
using kwantel::PasskeysPage;
using kwantel::SecuritySetupPage;
using kwantel::TwoStepPage;
using Mode = kwantel::platform::UrlLauncher::Mode;

namespace {

// Handed to the client as its origin when Backend builds it; the requests themselves go to the
// fake service's own base URL.
const QString kTwoStepOrigin = QStringLiteral("https://app.kwantel.test");
// The one text the two-step page shows when the service refuses an action. A 400 INVALID_CODE on
// confirming and a 401 INVALID_PASSWORD on turning off both end up here, so the tests also prove
// that the service's own code is not shown.
const QString kFixedFailure = QStringLiteral("That did not work. Check the code and try again.");
// What the passkeys page shows when a removal is answered with 409 LAST_SECURE_METHOD.
const QString kLastMethod = QStringLiteral("This is your last secure sign-in method. Add another one first.");

// Searches the whole tree under `parent`, not just direct children. The result is null when no
// widget has that object name or when the one that has it is not a T, so a renamed widget in the
// pages shows up here first.
template <typename T = QWidget> T* child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Uses isVisibleTo(), which asks whether the widget would show if `parent` did, so the answer does
// not depend on the window being on screen. A name that does not exist counts as not shown:
// `!shown(...)` also holds for a misspelt name, so check the spelling when adding one.
bool shown(QWidget* parent, const char* name) {
    QWidget* w = child(parent, name);
    return w && w->isVisibleTo(parent);
}

// Tries label, then button, then field, because the three have no common text() in QWidget. The
// first type that matches the name wins.
QString textOf(QWidget* parent, const char* name) {
    if (auto* label = child<QLabel>(parent, name))
        return label->text();
    if (auto* button = child<QAbstractButton>(parent, name))
        return button->text();
    if (auto* field = child<QLineEdit>(parent, name))
        return field->text();
    return QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// What the page's scrolling content shows: the texts of visible labels and
// buttons, and a marker for each visible field and progress bar.
QStringList visibleContent(QWidget* page) {
    QStringList out;
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    if (!scroll)
        return {QStringLiteral("<no content>")};
    // The order is that of the object tree, not of positions on screen, and tests compare the
    // whole list. Changing the order in which a page creates its widgets can therefore change the
    // expected list.
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page))
            continue;
        // An empty label is skipped on purpose: it falls through the other branches, which it
        // cannot match, and adds nothing. A page may thus keep an unused label in place without it
        // counting as content.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            out.append(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            out.append(QStringLiteral("[button] ") + button->text());
        else if (qobject_cast<QLineEdit*>(w))
            out.append(QStringLiteral("[field] ") + w->objectName());
        else if (qobject_cast<QProgressBar*>(w))
            out.append(QStringLiteral("[progress]"));
    }
    return out;
}

// The result holders are shared with the coroutine, which may finish after
// the test function (when the window or the navigator goes in cleanup).
using Answer = std::shared_ptr<std::optional<std::optional<QString>>>;
using Result = std::shared_ptr<std::optional<QVariant>>;

// The outer optional stays empty while the dialog is open. Once it is set, an empty inner optional
// means cancelled and a filled one holds the code, which may be an empty string. `out` is taken by
// value so that the coroutine frame holds its own share of the result.
kwantel::Task<> askInto(QWidget* context, Answer out) {
    *out = co_await kwantel::two_step::askTwoStepCode(context);
}

// Finishes only when the pushed page leaves the stack. An invalid QVariant then means it was left
// without a result, while an empty optional means it is still open. Both pointers must be valid
// when this is called; `out` is by value for the same reason as in askInto().
kwantel::Task<> pushInto(Navigator* navigator, QPointer<Page> page, Result out) {
    *out = co_await navigator->push(page);
}

// The answer to GET /auth/mfa. `available` false leaves just the introduction, `enabled` picks
// between the turn-on button and the turn-off box, and `left` is the number in the line "Recovery
// codes left".
Json mfaStatus(bool available, bool enabled, int left) {
    Json status = Json::object();
    status["available"] = available;
    status["enabled"] = enabled;
    status["recoveryCodesLeft"] = left;
    return status;
}

// The key is fixed and only the link varies. The page shows the key from its own field, so tests
// may pass a link with another key in it, or no link at all, and still expect this one on screen.
Json mfaSetup(const QString& uri) {
    Json setup = Json::object();
    setup["secret"] = "JBFHX9CSUMMI2IFV";
    setup["otpauthUri"] = kwantel::json::utf8(uri);
    return setup;
}

// The answer to GET /auth/security. The set-up page's tests turn on `strong` alone; `required` is
// the same in all of them.
Json security(bool strong) {
    Json status = Json::object();
    status["required"] = true;
    status["strong"] = strong;
    return status;
}

// The service puts its error code in "message". The HTTP status is given separately to onJson(),
// so a test needs both to describe a failure.
Json serviceError(const char* code) {
    Json body = Json::object();
    body["message"] = code;
    return body;
}

} // namespace

// Fresh platform fakes, English, a fake service and a client for it; the
// language goes back to Dutch when it ends.
struct Backend {
    // The order matters: the client is built from the service's base URL, so the service has to
    // exist first. Each Backend starts with a new service, so no canned answers or counted
    // requests carry over between test functions.
    Backend() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<Api>(service->baseUrl(), kTwoStepOrigin);
    }
    // The client goes before the service it talks to, and the language is put back only after both
    // are gone.
    ~Backend() {
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<Api> api;
};

// What the screen test classes share: a backend per test function.
class WithBackend {
  protected:
    // The owner; the two raw pointers below only borrow from it. They are not cleared when it is
    // reset, so use them only between startBackend() and the reset in cleanup.
    std::unique_ptr<Backend> backend;
    testing::FakeService* service = nullptr;
    Api* api = nullptr;

    void startBackend() {
        backend = std::make_unique<Backend>();
        service = backend->service.get();
        api = backend->api.get();
    }
};

// A backend and one page of type P, shown at `size` by open(); both go after
// each test function.
template <typename P> class WithPage : protected WithBackend {
  protected:
    std::unique_ptr<P> page;

    // Needs startBackend() first, since the page is built on `*api`. Opening the page also starts
    // its load, so a test registers its answers and any hold on the first request before calling
    // this. The fixture keeps ownership of the returned page.
    P* openAt(QSize size) {
        page = std::make_unique<P>(*api);
        page->resize(size);
        page->show();
        return page.get();
    }
    // The page was built on the backend's client and may still have a request running, so it must
    // be gone before the backend is.
    void stop() {
        page.reset();
        backend.reset();
    }
};

// --- The code dialog -------------------------------------------------------------

class TwoStepCodeDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window;

  private Q_SLOTS:
    // No fake service here: the dialog only asks for a code and hands it back. The window must be
    // exposed before the dialog opens over it, because the test goes on to check focus and send
    // keys.
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::waitBudget()));
    }
    // The dialog is a child of the window, so one that a failed test left open is destroyed here
    // as well.
    void cleanup() {
        window.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    // `typed` goes into the field key by key, `action` closes the dialog, and `gives` says whether
    // a code comes back at all. When `gives` is false, `expected` is not looked at.
    void givesTheTypedCodeOrNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("gives");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits") << "123456"
                                << "continue" << true << "123456";
        QTest::newRow("spaces around go") << "  654321 "
                                          << "continue" << true << "654321";
        // Only the ends are trimmed: " ab12 CD34  " becomes "ab12 CD34". The letters keep their
        // case and the inner space stays, so the dialog must not limit input to digits or to six
        // characters.
        QTest::newRow("recovery code keeps letters and inner space") << " ab12 CD34  "
                                                                     << "continue" << true << "ab12 CD34";
        QTest::newRow("enter continues") << " 111222 "
                                         << "enter" << true << "111222";
        // Continuing with an empty field gives an empty string, which is not the same as
        // cancelling. Callers can tell the two apart by whether the inner optional is set.
        QTest::newRow("nothing typed") << ""
                                       << "continue" << true << "";
        QTest::newRow("cancel") << "123456"
                                << "cancel" << false << "";
        QTest::newRow("escape") << "123456"
                                << "escape" << false << "";
    }
    void givesTheTypedCodeOrNothing() {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(bool, gives);
        QFETCH(QString, expected);
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        auto task = askInto(window.get(), result);
        QDialog* dialog = nullptr;
        // The dialog is opened by a coroutine, so the lookup is repeated until it exists and is
        // visible. The assignment inside the condition keeps the pointer from the last try.
        WAIT_VERIFY((dialog = window->findChild<QDialog*>(QStringLiteral("twoStepCodeDialog"))) &&
                    dialog->isVisible());
        auto* field = child<QLineEdit>(dialog, "code");
        QVERIFY(field);
        // The user can type at once: the code field has the focus without a click.
        WAIT_COMPARE(dialog->focusWidget(), static_cast<QWidget*>(field));
        QCOMPARE(textOf(dialog, "dialogTitle"), QStringLiteral("Code from your app"));
        QCOMPARE(textOf(dialog, "dialogText"),
                 QStringLiteral("Open your codes app (such as Passwords on iPhone) and type the 6 digits. "
                                "No access? Use a recovery code."));
        QCOMPARE(textOf(dialog, "codeLabel"), QStringLiteral("Code"));
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(field, typed);
        // Typing alone must not answer, not even with six digits in the field. Without this check
        // a dialog that closed by itself on the sixth digit would pass the rows that continue.
        QVERIFY(!result->has_value());
        // Return is sent to the field and Escape to the dialog itself. The last branch takes
        // whatever is not named above it, so a new action in the data needs its own branch here.
        if (action == QLatin1String("continue"))
            QTest::mouseClick(child<QPushButton>(dialog, "continue"), Qt::LeftButton);
        else if (action == QLatin1String("enter"))
            QTest::keyClick(field, Qt::Key_Return);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        WAIT_VERIFY(result->has_value());
        QCOMPARE((*result)->has_value(), gives);
        // Three steps down: the shared pointer, the outer optional (the dialog has closed) and the
        // inner one (a code was given). The check on `gives` above makes the last step valid.
        if (gives)
            QCOMPARE(***result, expected);
    }

    void continueIsTheDefaultButton() {
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        auto task = askInto(window.get(), result);
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = window->findChild<QDialog*>(QStringLiteral("twoStepCodeDialog"))));
        QVERIFY(child<QPushButton>(dialog, "continue")->isDefault());
        QCOMPARE(child<QPushButton>(dialog, "continue")->text(), QStringLiteral("Continue"));
        QCOMPARE(child<QPushButton>(dialog, "cancel")->text(), QStringLiteral("Cancel"));
        // Accepts window-modal as well as application-modal; what matters is that the window
        // behind it cannot be used meanwhile.
        QVERIFY(dialog->isModal() || dialog->windowModality() != Qt::NonModal);
        // Closes the dialog and waits for the answer, so that the coroutine is done before the
        // test function returns.
        QTest::mouseClick(child<QPushButton>(dialog, "cancel"), Qt::LeftButton);
        WAIT_VERIFY(result->has_value());
    }
};
KWANTEL_TEST(TwoStepCodeDialogTest)

// --- The two-step page -----------------------------------------------------------

class TwoStepPageTest : public QObject, private WithPage<TwoStepPage> {
    Q_OBJECT

    TwoStepPage* open() { return openAt({700, 1000}); }

  private Q_SLOTS:
    void init() { startBackend(); }
    void cleanup() { stop(); }

    // hold() keeps the answer back at the service, which makes the loading state last long enough
    // to be looked at. Waiting for held() to reach 1 proves that the request is really out and
    // that the page is not just slow to start.
    void progressWhileLoading() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        service->hold("GET", "/auth/mfa");
        auto* p = open();
        QCOMPARE(p->title(), QStringLiteral("Two-step sign-in"));
        WAIT_COMPARE(service->held("GET", "/auth/mfa"), 1);
        QVERIFY(shown(p, "twoStepProgress"));
        QVERIFY(!shown(p, "turnOn"));
        service->release();
        WAIT_VERIFY(shown(p, "turnOn"));
        QVERIFY(!shown(p, "twoStepProgress"));
        QVERIFY(!shown(p, "setupBox"));
        QVERIFY(!shown(p, "turnOffBox"));
    }

    // Compares the full list of visible content, so that any extra button, field or text added to
    // this state fails the test, not only the ones it could name.
    void unavailableShowsOnlyTheIntroduction() {
        service->onJson("GET", "/auth/mfa", mfaStatus(false, false, 0));
        auto* p = open();
        WAIT_VERIFY(shown(p, "twoStepNotAvailable"));
        QCOMPARE(visibleContent(p),
                 QStringList(
                     {QStringLiteral("Besides your password we ask for a code from an app on your phone, so "
                                     "nobody gets into your books with only your password."),
                      QStringLiteral("Not available on this server yet.")}));
    }

    // A failed load shows the general text with the status in it, unlike a refused action, which
    // shows kFixedFailure. The service's "BOOM" does not reach the screen.
    void loadFailureShowsItsTextAndNoButtons() {
        service->onJson("GET", "/auth/mfa", serviceError("BOOM"), 500);
        auto* p = open();
        WAIT_VERIFY(shown(p, "errorText"));
        QCOMPARE(textOf(p, "errorText"), QStringLiteral("Exception: Action failed (500)"));
        QCOMPARE(visibleContent(p).size(), 2); // the introduction and the error
        QVERIFY(!shown(p, "twoStepProgress"));
    }

    void turnOnConfirmAndKeepTheCodes() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        // Answers for one route are given in the order they were registered: "off" for the first
        // load, then "on" with three codes for the reload after confirming.
        service->onJson("GET", "/auth/mfa", mfaStatus(true, true, 3));
        const QString uri = QStringLiteral("otpauth://totp/Kwantel:ann%40example.nl?secret=JBFHX9CSUMMI2IFV");
        service->onJson("POST", "/auth/mfa/setup", mfaSetup(uri));
        Json confirmed = Json::object();
        // The third code is a JSON number on purpose. It has to come out as the text "12345678"
        // next to the two strings, so the page may not assume that each entry is a string.
        confirmed["recoveryCodes"] = Json::array({"k7f2-9qx1", "p3m8-2zt5", 12345678});
        service->onJson("POST", "/auth/mfa/confirm", confirmed);
        auto* p = open();

        WAIT_VERIFY(shown(p, "turnOn"));
        QCOMPARE(textOf(p, "turnOn"), QStringLiteral("Turn on"));
        QTest::mouseClick(child<QPushButton>(p, "turnOn"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "setupBox"));
        QVERIFY(!shown(p, "turnOn"));
        const auto setup = service->requestsTo("POST", "/auth/mfa/setup");
        QCOMPARE(setup.size(), 1);
        // Asking for a set-up sends no body at all, not even an empty JSON object.
        QVERIFY(setup.at(0).body.isEmpty());
        QCOMPARE(textOf(p, "setupStep1"), QStringLiteral("1. Add Kwantel to your codes app:"));
        QCOMPARE(textOf(p, "openInCodesApp"), QStringLiteral("Open in codes app"));
        QCOMPARE(textOf(p, "setupKeyHint"), QStringLiteral("Or type this key:"));
        QCOMPARE(textOf(p, "setupSecret"), QStringLiteral("JBFHX9CSUMMI2IFV"));
        QVERIFY(child<QLabel>(p, "setupSecret")->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(child<QLabel>(p, "setupSecret")->property("role").toString(), QStringLiteral("code"));
        QCOMPARE(textOf(p, "setupStep2"), QStringLiteral("2. Type the 6 digits from the app:"));

        auto* code = child<QLineEdit>(p, "setupCode");
        // Seven digits are typed and the field keeps six: "1234567" becomes "123456". The extra
        // digit is dropped at the end and does not push out the first one.
        QTest::keyClicks(code, QStringLiteral("1234567"));
        QCOMPARE(code->text(), QStringLiteral("123456"));
        QTest::mouseClick(child<QPushButton>(p, "confirmCode"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "recoveryBox"));
        QCOMPARE(service->requestsTo("POST", "/auth/mfa/confirm").value(0).json, Json({{"code", "123456"}}));
        QCOMPARE(textOf(p, "recoveryDone"),
                 QStringLiteral("Done! Keep these recovery codes somewhere safe. Each works once."));
        const QString codes = QStringLiteral("k7f2-9qx1\np3m8-2zt5\n12345678");
        QCOMPARE(textOf(p, "recoveryCodes"), codes);

        // The status is read again; the codes stay until the page closes.
        WAIT_COMPARE(service->count("GET", "/auth/mfa"), 2);
        // The reload has to be finished before the checks below mean anything. The service now
        // says "on", which would normally bring up the turn-off box, but that box stays hidden as
        // long as the codes are on screen.
        WAIT_VERIFY(!p->loading());
        QVERIFY(shown(p, "recoveryBox"));
        QVERIFY(!shown(p, "setupBox"));
        QVERIFY(!shown(p, "turnOffBox"));
        QVERIFY(!shown(p, "turnOn"));
        QVERIFY(!shown(p, "errorText"));

        QCOMPARE(textOf(p, "copyCodes"), QStringLiteral("Copy"));
        QTest::mouseClick(child<QPushButton>(p, "copyCodes"), Qt::LeftButton);
        // The clipboard gets the same text as the label, one code per line and without a line
        // break at the end.
        QCOMPARE(kwantel::platform::registry().clipboard().text(), codes);
    }

    void wrongCodeKeepsEverything() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        service->onJson("POST", "/auth/mfa/setup",
                        mfaSetup(QStringLiteral("otpauth://totp/K?secret=JBFHX9CSUMMI2IFV")));
        // The first confirmation is refused and the second accepted, again in the order of
        // registration.
        service->onJson("POST", "/auth/mfa/confirm", serviceError("INVALID_CODE"), 400);
        Json confirmed = Json::object();
        confirmed["recoveryCodes"] = Json::array({"aaaa-bbbb"});
        service->onJson("POST", "/auth/mfa/confirm", confirmed);
        auto* p = open();
        WAIT_VERIFY(shown(p, "turnOn"));
        QTest::mouseClick(child<QPushButton>(p, "turnOn"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "setupBox"));
        auto* code = child<QLineEdit>(p, "setupCode");
        QTest::keyClicks(code, QStringLiteral("000000"));
        QTest::keyClick(code, Qt::Key_Return);
        WAIT_VERIFY(shown(p, "errorText"));
        QCOMPARE(textOf(p, "errorText"), kFixedFailure);
        QVERIFY(shown(p, "setupBox"));
        QCOMPARE(code->text(), QStringLiteral("000000"));
        QCOMPARE(textOf(p, "setupSecret"), QStringLiteral("JBFHX9CSUMMI2IFV"));
        QVERIFY(child<QPushButton>(p, "confirmCode")->isEnabled());
        // Still one: a refused code does not read the status again. A reload here could take away
        // the set-up box and the key that the user has just added to the app.
        QCOMPARE(service->count("GET", "/auth/mfa"), 1);

        // A second try goes through and clears the error.
        code->clear();
        QTest::keyClicks(code, QStringLiteral("123456"));
        QTest::mouseClick(child<QPushButton>(p, "confirmCode"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "recoveryBox"));
        QVERIFY(!shown(p, "errorText"));
        // Index 1 is the second request; index 0 is the refused "000000".
        QCOMPARE(service->requestsTo("POST", "/auth/mfa/confirm").value(1).json, Json({{"code", "123456"}}));
    }

    void buttonsWaitWhileBusy() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        service->onJson("POST", "/auth/mfa/setup", mfaSetup(QStringLiteral("otpauth://totp/K?secret=X")));
        auto* p = open();
        WAIT_VERIFY(shown(p, "turnOn"));
        // The hold is set only after the page has loaded, and on the set-up request alone.
        service->hold("POST", "/auth/mfa/setup");
        auto* turnOn = child<QPushButton>(p, "turnOn");
        QTest::mouseClick(turnOn, Qt::LeftButton);
        // Checked without waiting, because the button must go off inside the click itself. If it
        // did so only after a turn of the event loop, the second click below could send a second
        // request.
        QVERIFY(!turnOn->isEnabled());
        QTest::mouseClick(turnOn, Qt::LeftButton);
        WAIT_COMPARE(service->held("POST", "/auth/mfa/setup"), 1);
        QVERIFY(!turnOn->isEnabled());
        service->release();
        WAIT_VERIFY(shown(p, "setupBox"));
        // Two clicks, one request. It is counted after the release, when a second request would
        // have had time to arrive.
        QCOMPARE(service->count("POST", "/auth/mfa/setup"), 1);
    }

    // The password and the code are treated differently on purpose. "  pass word " is sent with
    // all its spaces, since they may be part of the password, while " ab12 cd34-ef56 " loses only
    // its outer spaces.
    void turnOffSendsPasswordAsTypedAndCodeTrimmed() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, true, 5));
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        Json done = Json::object();
        done["ok"] = true;
        service->onJson("POST", "/auth/mfa/disable", done);
        auto* p = open();
        WAIT_VERIFY(shown(p, "turnOffBox"));
        QCOMPARE(textOf(p, "mfaOnLine"), QStringLiteral("On. Recovery codes left: 5"));
        QCOMPARE(textOf(p, "turnOffHeading"), QStringLiteral("Turn off"));
        QCOMPARE(textOf(p, "turnOffPasswordLabel"), QStringLiteral("Password"));
        QCOMPARE(textOf(p, "turnOffCodeLabel"), QStringLiteral("Code or recovery code"));
        QVERIFY(!shown(p, "turnOn"));
        QVERIFY(!shown(p, "setupBox"));
        auto* password = child<QLineEdit>(p, "turnOffPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        auto* code = child<QLineEdit>(p, "turnOffCode");
        // This is QLineEdit's default limit, so the page must set none here, unlike on the set-up
        // field, which stops at six.
        QCOMPARE(code->maxLength(), 32767); // recovery codes are longer than six
        QTest::keyClicks(password, QStringLiteral("  pass word "));
        QTest::keyClicks(code, QStringLiteral(" ab12 cd34-ef56 "));
        QTest::mouseClick(child<QPushButton>(p, "turnOff"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "turnOn"));
        const Json body = service->requestsTo("POST", "/auth/mfa/disable").value(0).json;
        QCOMPARE(body, Json({{"password", "  pass word "}, {"code", "ab12 cd34-ef56"}}));
        QVERIFY(!shown(p, "turnOffBox"));
        // After success the password does not stay behind in the hidden field, so it is not there
        // when the box comes up again.
        QVERIFY(password->text().isEmpty());
        QVERIFY(!shown(p, "errorText"));
    }

    // Submits with Return in the code field, where the test above uses the button. After the
    // refusal both fields keep their text, so the user can correct one without typing the other
    // again, and the status is not read again.
    void turnOffFailureKeepsTheFields() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, true, 2));
        service->onJson("POST", "/auth/mfa/disable", serviceError("INVALID_PASSWORD"), 401);
        auto* p = open();
        WAIT_VERIFY(shown(p, "turnOffBox"));
        auto* password = child<QLineEdit>(p, "turnOffPassword");
        auto* code = child<QLineEdit>(p, "turnOffCode");
        QTest::keyClicks(password, QStringLiteral("wrong"));
        QTest::keyClicks(code, QStringLiteral("123456"));
        QTest::keyClick(code, Qt::Key_Return);
        WAIT_VERIFY(shown(p, "errorText"));
        QCOMPARE(textOf(p, "errorText"), kFixedFailure);
        QCOMPARE(password->text(), QStringLiteral("wrong"));
        QCOMPARE(code->text(), QStringLiteral("123456"));
        QVERIFY(shown(p, "turnOffBox"));
        QCOMPARE(service->count("GET", "/auth/mfa"), 1);
    }

    // Only the link's scheme decides whether it is opened, and upper or lower case makes no
    // difference. The link comes from the service's answer, so web, script and file addresses and
    // an empty one must never reach the launcher.
    void codesAppLinkOnlyForOtpauth_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("opened");
        QTest::newRow("otpauth") << "otpauth://totp/Kwantel:ann?secret=JBFHX9CSUMMI2IFV&issuer=Kwantel"
                                 << true;
        QTest::newRow("upper-case scheme") << "OTPAUTH://totp/Kwantel?secret=JBFHX9CSUMMI2IFV" << true;
        QTest::newRow("web address") << "https://evil.example" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void codesAppLinkOnlyForOtpauth() {
        QFETCH(QString, uri);
        QFETCH(bool, opened);
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        service->onJson("POST", "/auth/mfa/setup", mfaSetup(uri));
        auto* p = open();
        WAIT_VERIFY(shown(p, "turnOn"));
        QTest::mouseClick(child<QPushButton>(p, "turnOn"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "setupBox"));
        testing::launcher().answer = false; // a refusal is not reported either
        QTest::mouseClick(child<QPushButton>(p, "openInCodesApp"), Qt::LeftButton);
        // Checked right after the click, so the page has to call the launcher from the click
        // handler itself. For a rejected link nothing may have been called at all.
        QCOMPARE(testing::launcher().opened.size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(testing::launcher().opened.at(0).first.toString().toLower(), uri.toLower());
            QCOMPARE(testing::launcher().opened.at(0).second, Mode::externalApplication);
        }
        QVERIFY(!shown(p, "errorText"));
    }

    // The page changes its texts in place when the language changes, and the checks follow without
    // a wait. Rebuilding the widgets instead would lose the half-typed "4321" and the key the user
    // is busy copying.
    void languageChangeKeepsTypedCode() {
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
        service->onJson("POST", "/auth/mfa/setup", mfaSetup(QStringLiteral("otpauth://totp/K?secret=X")));
        auto* p = open();
        WAIT_VERIFY(shown(p, "turnOn"));
        QTest::mouseClick(child<QPushButton>(p, "turnOn"), Qt::LeftButton);
        WAIT_VERIFY(shown(p, "setupBox"));
        QTest::keyClicks(child<QLineEdit>(p, "setupCode"), QStringLiteral("4321"));
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(textOf(p, "confirmCode"), QStringLiteral("Bevestigen"));
        QCOMPARE(p->title(), QStringLiteral("Inloggen in twee stappen"));
        QCOMPARE(child<QLineEdit>(p, "setupCode")->text(), QStringLiteral("4321"));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(textOf(p, "confirmCode"), QStringLiteral("تأكيد"));
        QVERIFY(shown(p, "setupBox"));
        // The key in Latin letters stands at the reading start in Arabic too.
        QVERIFY(child<QLabel>(p, "setupSecret")->alignment() & Qt::AlignRight);
    }
};
KWANTEL_TEST(TwoStepPageTest)

// --- The security set-up page ----------------------------------------------------

class SecuritySetupPageTest : public QObject, private WithBackend {
    Q_OBJECT
    std::unique_ptr<Navigator> navigator;

    // Called after the security answers are registered. A failed QVERIFY leaves only this helper,
    // not the test that called it; the test is still marked as failed but may run on.
    void start() {
        navigator = std::make_unique<Navigator>();
        navigator->setBase(new QWidget);
        navigator->resize(700, 900);
        // Navigator has a show() of its own that takes a page, and it hides the one from QWidget;
        // the qualified name reaches the plain version.
        navigator->QWidget::show();
        // The Escape test depends on keyboard focus, which needs an active window.
        QApplication::setActiveWindow(navigator.get());
        QVERIFY(QTest::qWaitForWindowActive(navigator.get(), testing::waitBudget()));
    }

    // Opens the authenticator page from `setup` and leaves it with back.
    void roundTripThroughTwoStep(SecuritySetupPage* setup) {
        // `setup` must be on top when this is called. Coming back from the two-step page is what
        // makes the set-up page ask GET /auth/security, so each round trip uses up one registered
        // answer.
        QTest::mouseClick(child<QPushButton>(setup, "useAuthenticator"), Qt::LeftButton);
        WAIT_VERIFY(qobject_cast<TwoStepPage*>(navigator->top()));
        QVERIFY(navigator->back());
        WAIT_COMPARE(navigator->top(), static_cast<QWidget*>(setup));
    }

  private Q_SLOTS:
    void init() {
        startBackend();
        // For the two-step page that the round trips open; the set-up page does not ask for this
        // itself.
        service->onJson("GET", "/auth/mfa", mfaStatus(true, false, 0));
    }
    void cleanup() {
        // Pages go before their navigator: the navigator does not survive
        // its own pages being destroyed from inside its destructor.
        if (navigator) {
            // Popping only schedules the pages for deletion, and no event loop runs before the
            // reset below. Sending the deferred deletions by hand destroys them here, while the
            // navigator still exists.
            navigator->popToBase();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        navigator.reset();
        backend.reset();
    }

    // Passkeys are not offered on this platform, so neither the passkey button nor its note may
    // show.
    void offersOnlyTheAuthenticatorApp() {
        start();
        auto* setup = new SecuritySetupPage(*api, false);
        navigator->show(setup);
        QCOMPARE(setup->title(), QStringLiteral("Secure your account"));
        QVERIFY(shown(setup, "useAuthenticator"));
        QCOMPARE(textOf(setup, "useAuthenticator"), QStringLiteral("Use an authenticator app"));
        QCOMPARE(textOf(setup, "securityText"),
                 QStringLiteral(
                     "Your books hold sensitive data, so we ask for a second step besides your password."));
        QVERIFY(!shown(setup, "usePasskey"));
        QVERIFY(!shown(setup, "passkeyNote"));
        QVERIFY(!shown(setup, "errorText"));
    }

    void backAndEscapeOnlyWhenNotMandatory_data() {
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("mandatory") << true;
        QTest::newRow("optional") << false;
    }
    void backAndEscapeOnlyWhenNotMandatory() {
        QFETCH(bool, mandatory);
        start();
        auto* setup = new SecuritySetupPage(*api, mandatory);
        auto result = std::make_shared<std::optional<QVariant>>();
        auto task = pushInto(navigator.get(), setup, result);
        QCOMPARE(child<QToolButton>(setup, "back")->isVisibleTo(setup), !mandatory);
        // Escape is sent to a focused button inside the page, as it would arrive from a real user,
        // and has to find its way up from there.
        child<QPushButton>(setup, "useAuthenticator")->setFocus();
        QTest::keyClick(child<QPushButton>(setup, "useAuthenticator"), Qt::Key_Escape);
        if (mandatory) {
            // There is no event to wait for when nothing should happen. Letting the pending work
            // run first gives a wrong close the chance to show before the checks.
            QVERIFY(testing::settle());
            QCOMPARE(navigator->top(), static_cast<QWidget*>(setup));
            // A mandatory page refuses back() from code as well, not only through the hidden
            // button and the Escape key.
            QVERIFY(!navigator->back());
            QCOMPARE(navigator->top(), static_cast<QWidget*>(setup));
            QVERIFY(!result->has_value());
        } else {
            WAIT_VERIFY(result->has_value());
            QVERIFY(!(*result)->isValid()); // left without a result
        }
        // Security is not asked for when the authenticator page was never opened, so leaving an
        // optional page costs no request.
        QCOMPARE(service->count("GET", "/auth/security"), 0);
    }

    void mandatoryClosesWithTrueOnceStrong() {
        service->onJson("GET", "/auth/security", security(false));
        service->onJson("GET", "/auth/security", security(true));
        start();
        auto* setup = new SecuritySetupPage(*api, true);
        auto result = std::make_shared<std::optional<QVariant>>();
        auto task = pushInto(navigator.get(), setup, result);

        // Back from the authenticator page without finishing: it stays.
        roundTripThroughTwoStep(setup);
        WAIT_COMPARE(service->count("GET", "/auth/security"), 1);
        // The request has been counted, but its answer may still be on the way. Only when the page
        // is no longer busy does "not closed" mean that it has seen the answer and decided to
        // stay.
        WAIT_VERIFY(!setup->busy());
        QVERIFY(!result->has_value());
        QCOMPARE(navigator->top(), static_cast<QWidget*>(setup));
        QVERIFY(!shown(setup, "errorText"));

        // After the codes app was confirmed the service says strong.
        roundTripThroughTwoStep(setup);
        WAIT_VERIFY(result->has_value());
        // Closes by itself with true, which sets it apart from the invalid QVariant of a page the
        // user simply left.
        QCOMPARE(**result, QVariant(true));
        QCOMPARE(service->count("GET", "/auth/security"), 2);
        WAIT_COMPARE(navigator->depth(), 0);
    }

    // The same "not strong" answer keeps an optional page open as well, but here back() still
    // works and gives no result.
    void optionalStaysWhenNotStrongAndCanBeLeft() {
        service->onJson("GET", "/auth/security", security(false));
        start();
        auto* setup = new SecuritySetupPage(*api, false);
        auto result = std::make_shared<std::optional<QVariant>>();
        auto task = pushInto(navigator.get(), setup, result);
        roundTripThroughTwoStep(setup);
        WAIT_COMPARE(service->count("GET", "/auth/security"), 1);
        WAIT_VERIFY(!setup->busy());
        QCOMPARE(navigator->top(), static_cast<QWidget*>(setup));
        QVERIFY(!result->has_value());
        QVERIFY(navigator->back());
        WAIT_VERIFY(result->has_value());
        QVERIFY(!(*result)->isValid());
    }

    // A failed check counts as not strong yet: the page stays, even though nobody can leave it,
    // and shows no error. The user can make another round trip to try again.
    void securityFailureStaysSilently() {
        service->onJson("GET", "/auth/security", serviceError("DOWN"), 503);
        start();
        auto* setup = new SecuritySetupPage(*api, true);
        auto result = std::make_shared<std::optional<QVariant>>();
        auto task = pushInto(navigator.get(), setup, result);
        roundTripThroughTwoStep(setup);
        WAIT_COMPARE(service->count("GET", "/auth/security"), 1);
        WAIT_VERIFY(!setup->busy());
        QCOMPARE(navigator->top(), static_cast<QWidget*>(setup));
        QVERIFY(!result->has_value());
        QVERIFY(!shown(setup, "errorText"));
    }
};
KWANTEL_TEST(SecuritySetupPageTest)

// --- Passkeys --------------------------------------------------------------------

class PasskeysTest : public QObject, private WithPage<PasskeysPage> {
    Q_OBJECT

    PasskeysPage* open() { return openAt({700, 900}); }

    // Reads `page` directly, so open() must have been called. Hidden cards are left out, and the
    // order is that of the object tree, which the tests take to be the order of the service's
    // list.
    QList<QWidget*> cards() const {
        QList<QWidget*> out;
        for (auto* card : page->findChildren<kwantel::Card*>(QStringLiteral("passkeyCard")))
            if (card->isVisibleTo(page.get()))
                out.append(card);
        return out;
    }

    // `lastUsed` nothing leaves the field out.
    static Json passkey(const char* id, const char* name, std::optional<Json> lastUsed) {
        Json p = Json::object();
        p["id"] = id;
        p["name"] = name;
        p["created_at"] = "2024-01-02T10:00:00Z";
        // Three cases: a string gives a time, Json(nullptr) gives a field that is null, and
        // std::nullopt gives no field. The page must read the last two alike, as "Not used yet".
        if (lastUsed)
            p["last_used_at"] = *lastUsed;
        return p;
    }

  private Q_SLOTS:
    void init() { startBackend(); }
    void cleanup() { stop(); }

    // Each call is run to its end with runTask() and must fail with a kwantel::Failure before
    // anything is sent; the empty request list at the end proves that.
    void notOfferedOnThisComputer() {
        QCOMPARE(testing::runTask(kwantel::passkey_auth::passkeys().available()), false);
        QString failure;
        try {
            testing::runTask(
                kwantel::passkey_auth::passkeys().registerPasskey(*api, QStringLiteral("Passkey")));
        } catch (const kwantel::Failure& e) {
            failure = e.printed();
        }
        QCOMPARE(failure, QStringLiteral("Exception: Passkeys are not available on this computer."));
        // Without this the text of the first failure would still be there, and the check on
        // signIn() would pass even if it did not throw.
        failure.clear();
        try {
            testing::runTask(kwantel::passkey_auth::passkeys().signIn(*api));
        } catch (const kwantel::Failure& e) {
            failure = e.printed();
        }
        QVERIFY(!failure.isEmpty());
        QVERIFY(service->requests().isEmpty());
    }

    // The language travels through the data table as an int and is turned back into AppLanguage in
    // the test.
    void biometricLabel_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::newRow("nl") << int(AppLanguage::nl) << "vingerafdruk"
                            << "Inloggen met vingerafdruk";
        QTest::newRow("en") << int(AppLanguage::en) << "fingerprint"
                            << "Sign in with fingerprint";
        QTest::newRow("ar") << int(AppLanguage::ar) << "بصمة الإصبع"
                            << "تسجيل الدخول باستخدام بصمة الإصبع";
    }
    void biometricLabel() {
        QFETCH(int, language);
        QFETCH(QString, label);
        QFETCH(QString, title);
        service->onJson("GET", "/auth/passkeys", Json::array());
        // Set before the page is opened, so the title is right from the start and not through a
        // later change of language.
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        QCOMPARE(kwantel::passkey_auth::biometricLabel(), label);
        QCOMPARE(open()->title(), title);
    }

    void listShowsNamesAndDays() {
        Json list = Json::array();
        // The day is taken as written. This moment is 21:59:59 UTC on 3 May, but at +03:00 it is
        // already 00:59:59 on 4 May, so converting to the computer's own zone could show another
        // day.
        list.push_back(passkey("pk-1", "MacBook <b>Pro</b>", "2024-05-03T23:59:59.123+02:00"));
        list.push_back(passkey("pk-2", "Phone", Json(nullptr)));
        list.push_back(passkey("pk-3", "Key", std::nullopt));
        service->onJson("GET", "/auth/passkeys", list);
        service->hold("GET", "/auth/passkeys");
        auto* p = open();
        WAIT_COMPARE(service->held("GET", "/auth/passkeys"), 1);
        QVERIFY(shown(p, "passkeysLoading"));
        service->release();
        WAIT_VERIFY(!shown(p, "passkeysLoading"));
        const auto shownCards = cards();
        QCOMPARE(shownCards.size(), 3);
        QCOMPARE(textOf(shownCards[0], "passkeyName"), QStringLiteral("MacBook <b>Pro</b>"));
        // The user chooses the name, so it is shown as plain text: "<b>" appears as typed and is
        // not read as markup.
        QCOMPARE(child<QLabel>(shownCards[0], "passkeyName")->textFormat(), Qt::PlainText);
        // The two characters around the date are Unicode's left-to-right isolate and its closing
        // mark. They keep the digits and dashes in order when the line around them runs from right
        // to left.
        QCOMPARE(textOf(shownCards[0], "passkeyLastUsed"), QStringLiteral("Last used: ") + QChar(0x2066) +
                                                               QStringLiteral("2024-05-03") + QChar(0x2069));
        QCOMPARE(textOf(shownCards[1], "passkeyLastUsed"), QStringLiteral("Not used yet"));
        QCOMPARE(textOf(shownCards[2], "passkeyLastUsed"), QStringLiteral("Not used yet"));
        QCOMPARE(child<QToolButton>(shownCards[0], "removePasskey")->toolTip(), QStringLiteral("Remove"));
        QVERIFY(!shown(p, "noPasskeys"));
        QVERIFY(!shown(p, "addPasskey"));
        QVERIFY(!shown(p, "errorText"));
    }

    void refusedRemovalKeepsTheList() {
        Json list = Json::array();
        list.push_back(passkey("pk-1", "MacBook", "2024-05-03T08:00:00Z"));
        list.push_back(passkey("pk-2", "Phone", Json(nullptr)));
        service->onJson("GET", "/auth/passkeys", list);
        service->onJson("DELETE", "/auth/passkeys/pk-1", serviceError("LAST_SECURE_METHOD"), 409);
        auto* p = open();
        WAIT_COMPARE(cards().size(), 2);
        auto* remove = child<QToolButton>(cards().at(0), "removePasskey");
        // The click lands in the middle of the button, so the button needs its final place and
        // size first.
        QVERIFY(testing::laidOut(remove));
        QTest::mouseClick(remove, Qt::LeftButton);
        WAIT_VERIFY(shown(p, "errorText"));
        QCOMPARE(textOf(p, "errorText"), kLastMethod);
        QCOMPARE(service->count("DELETE", "/auth/passkeys/pk-1"), 1);
        QCOMPARE(service->count("GET", "/auth/passkeys"), 1);
        QCOMPARE(cards().size(), 2);
        // The pointer is still good because a refused removal leaves the cards as they were; the
        // list was read once and not built again. The button must be usable for another try.
        QVERIFY(remove->isEnabled());
    }

    void removalReloadsWithoutTheSpinner() {
        Json two = Json::array();
        two.push_back(passkey("pk-1", "MacBook", "2024-05-03T08:00:00Z"));
        two.push_back(passkey("pk-2", "Phone", Json(nullptr)));
        Json one = Json::array();
        one.push_back(passkey("pk-2", "Phone", Json(nullptr)));
        service->onJson("GET", "/auth/passkeys", two);
        service->onJson("GET", "/auth/passkeys", one);
        Json ok = Json::object();
        ok["ok"] = true;
        service->onJson("DELETE", "/auth/passkeys/pk-1", ok);
        auto* p = open();
        WAIT_COMPARE(cards().size(), 2);
        // Set after the first load, so it catches only the reload that follows the removal.
        service->hold("GET", "/auth/passkeys");
        auto* remove = child<QToolButton>(cards().at(0), "removePasskey");
        QVERIFY(testing::laidOut(remove));
        QTest::mouseClick(remove, Qt::LeftButton);
        // The reload after the removal is under way: no spinner for it.
        WAIT_COMPARE(service->held("GET", "/auth/passkeys"), 1);
        QVERIFY(!shown(p, "passkeysLoading"));
        service->release();
        WAIT_COMPARE(service->count("GET", "/auth/passkeys"), 2);
        WAIT_COMPARE(cards().size(), 1);
        QCOMPARE(textOf(cards().at(0), "passkeyName"), QStringLiteral("Phone"));
        QVERIFY(!shown(p, "errorText"));
        // The full log fixes the order: the list is read again only after the removal, and nothing
        // else is sent.
        QCOMPARE(service->log(), QStringList({QStringLiteral("GET /auth/passkeys"),
                                              QStringLiteral("DELETE /auth/passkeys/pk-1"),
                                              QStringLiteral("GET /auth/passkeys")}));
    }

    void idGoesAsOneSegment() {
        Json list = Json::array();
        // An id with "/" and "?" in it would change the address if it were put there as it is:
        // "a/b?c" would become two path parts and a query "c". Encoded as one segment it is
        // "a%2Fb%3Fc".
        list.push_back(passkey("a/b?c", "Odd", Json(nullptr)));
        service->onJson("GET", "/auth/passkeys", list);
        Json ok = Json::object();
        ok["ok"] = true;
        // The fake records decoded paths: a "?" that reaches the path (and
        // not the query) was sent percent-encoded.
        service->onJson("DELETE", "/auth/passkeys/a/b?c", ok);
        auto* p = open();
        WAIT_COMPARE(cards().size(), 1);
        auto* remove = child<QToolButton>(cards().at(0), "removePasskey");
        QVERIFY(testing::laidOut(remove));
        QTest::mouseClick(remove, Qt::LeftButton);
        // A second read of the list shows that the removal was answered as a success.
        WAIT_COMPARE(service->count("GET", "/auth/passkeys"), 2);
        const auto removal = service->requestsTo("DELETE", "/auth/passkeys/a/b?c");
        QCOMPARE(removal.size(), 1);
        QVERIFY(removal.at(0).query.isEmpty());
        QCOMPARE(Api::segment(QStringLiteral("a/b?c")), QStringLiteral("a%2Fb%3Fc"));
        QVERIFY(!shown(p, "errorText"));
    }

    // An error status, valid JSON that is not a list, and a body that is not JSON. The last two
    // come with status 200, so checking the status alone does not cover them.
    void failedLoadShowsNoPasskeys_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("service error") << 500 << QByteArray(R"({"message":"DOWN"})");
        QTest::newRow("not a list") << 200 << QByteArray(R"({"passkeys":[]})");
        QTest::newRow("not json") << 200 << QByteArray("<html>oops</html>");
    }
    void failedLoadShowsNoPasskeys() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Uses on() with a ready response, because the body here may be something that is not JSON
        // at all.
        service->on("GET", "/auth/passkeys", httpkit::Response::json(body, status));
        auto* p = open();
        WAIT_VERIFY(shown(p, "noPasskeys"));
        // Each of these failures looks the same as an empty list, with no error text and no
        // spinner left. The two-step page differs here: its failed load does show an error.
        QCOMPARE(textOf(p, "noPasskeys"), QStringLiteral("No passkeys yet."));
        QVERIFY(!shown(p, "passkeysLoading"));
        QVERIFY(!shown(p, "errorText"));
        QVERIFY(cards().isEmpty());
    }
};
KWANTEL_TEST(PasskeysTest)

#include "test_two_step.moc"
