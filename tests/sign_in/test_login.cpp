// The sign-in screen against the fake service: both sign-in roads, the new
// account question, two-step codes, the organisation outcomes, the business
// request, the reset link, the automatic sign-in after a new password, the
// remember box and the language switch.
#include "core/api.h"
#include "core/l10n.h"
#include "core/widgets.h"
#include "getting_started/onboarding.h"
#include "sign_in/login.h"
#include "start/root.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using kwantel::Api;
using kwantel::AppLanguage;
using kwantel::Json;
using kwantel::Login;
using kwantel::Navigator;

namespace {
const QString kLoginOrigin = QStringLiteral("https://app.kwantel.test");

Json parsed(const QByteArray& text) {
    return Json::parse(text.toStdString());
}

kwantel::Task<std::optional<QString>> answerCode(std::optional<QString> code) {
    co_return code;
}

// The visible dialog of the given object name over any window, or none.
QDialog* openDialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible())
            return d;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (auto* d : w->findChildren<QDialog*>(name))
            if (d->isVisible())
                return d;
    return nullptr;
}

QPushButton* buttonLabelled(QWidget* parent, const QString& label) {
    for (auto* b : parent->findChildren<QPushButton*>())
        if (b->text() == label)
            return b;
    return nullptr;
}
} // namespace

class LoginTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<Navigator> nav;
    QPointer<Login> login;
    QList<Json> opened;
    int officeCalls = 0;

    void make(std::optional<kwantel::Prefill> prefill = std::nullopt) {
        nav = std::make_unique<Navigator>();
        login = new Login(
            *api, std::move(prefill), [this](const Json& org) { opened.append(org); },
            [this] { ++officeCalls; });
        nav->setBase(login);
        nav->resize(480, 820);
        nav->QWidget::show();
    }
    // The start answers: the service's mode, and providers that would offer
    // Google and Apple (never offered here).
    void scriptStart(bool registration, const Json& production = true) {
        service->onJson("GET", "/config", Json{{"production", production}, {"registration", registration}});
        service->onJson("GET", "/auth/federated/providers", Json{{"apple", true}, {"google", true}});
    }
    void scriptProfile(bool completed, const char* kind = "BUSINESS_OWNER") {
        service->onJson("GET", "/auth/profile",
                        Json{{"profile", {{"completed", completed}, {"userKind", kind}}}});
    }
    template <typename T> T* find(const char* name) const {
        return login->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    QString errorText() const {
        auto* line = find<QLabel>("errorText");
        return line->isVisible() ? line->text() : QString();
    }
    QString infoText() const {
        auto* line = find<QLabel>("infoText");
        return line->isVisible() ? line->text() : QString();
    }
    QString heading() const { return find<QLabel>("heading")->text(); }
    // Waits until the start answers are in (the main button tells the mode).
    void waitForMode(bool registration) {
        WAIT_COMPARE(service->count("GET", "/config"), 1);
        WAIT_COMPARE(button("submit")->text(),
                     registration ? QStringLiteral("Continue") : QStringLiteral("Sign in"));
        WAIT_VERIFY(!login->loading());
        QVERIFY(testing::settle());
    }
    // Types as the user does; text beyond ASCII is inserted whole.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->clear();
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 128;
        if (ascii)
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    void type(const QString& email, const QString& password) {
        typeInto(field("email"), email);
        typeInto(field("password"), password);
    }
    void signIn() { QTest::mouseClick(button("submit"), Qt::LeftButton); }
    // Opens the screen, waits for its mode and signs in with these credentials.
    void signInWith(bool registration, const QString& email, const QString& password) {
        make();
        waitForMode(registration);
        type(email, password);
        signIn();
    }
    // The plain road that ends at one organisation.
    void scriptPlainRoad() {
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"token", "t"}});
        service->onJson("GET", "/organizations", Json::array({{{"id", 1}}}));
    }
    bool idle() const { return button("submit")->isEnabled(); }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<Api>(service->baseUrl(), kLoginOrigin);
        opened.clear();
        officeCalls = 0;
    }
    void cleanup() {
        nav.reset();
        api.reset();
        service.reset();
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void plainRoadSendsIdentifierAndPassword() {
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"token", "t-1"}});
        service->onJson("GET", "/organizations", Json::array({{{"id", 101}, {"name", "Bakkerij De Zon"}}}));
        make();
        waitForMode(false);
        QCOMPARE(heading(), QStringLiteral("Sign in to your account"));
        QCOMPARE(find<QLabel>("emailLabel")->text(), QStringLiteral("Email or phone number"));
        QCOMPARE(find<QLabel>("passwordLabel")->text(), QStringLiteral("Password"));
        QVERIFY(!find<QLabel>("newAccountNote")->isVisible());
        QCOMPARE(button("toggleReset")->text(), QStringLiteral("Forgot password?"));
        QCOMPARE(find<QLabel>("brandName")->text(), QStringLiteral("Kwantel"));
        QCOMPARE(find<QLabel>("brandTagline")->text(), QStringLiteral("Accounting made simple"));
        QCOMPARE(find<QLabel>("brandIcon")->size(), QSize(76, 76));
        QVERIFY(!find<QLabel>("brandIcon")->pixmap().isNull());
        QCOMPARE(button("submit")->height(), 54);
        // Google and Apple are not offered, whatever the providers say.
        for (auto* b : login->findChildren<QPushButton*>())
            QVERIFY2(!b->text().contains(QStringLiteral("Google")) &&
                         !b->text().contains(QStringLiteral("Apple")),
                     qPrintable(b->text()));

        type(QStringLiteral("  sanne@example.nl  "), QStringLiteral(" secret pw "));
        signIn();
        WAIT_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at("id"), 101);
        const auto sent = service->requestsTo("POST", "/auth/login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).json, (Json{{"identifier", "sanne@example.nl"}, {"password", " secret pw "}}));
        QCOMPARE(service->count("POST", "/auth/continue"), 0);
        QCOMPARE(service->count("GET", "/auth/profile"), 0); // the plain road skips the sign-up check
        QCOMPARE(officeCalls, 0);
        WAIT_VERIFY(idle());
        QCOMPARE(errorText(), QString());
        QCOMPARE(api->token(), std::optional<QString>(QStringLiteral("t-1")));
    }

    void continueRoadSendsEmailPasswordAndLanguage() {
        scriptStart(true);
        service->onJson("POST", "/auth/continue", Json{{"exists", true}, {"token", "t-2"}});
        scriptProfile(true);
        service->onJson("GET", "/organizations", Json::array({{{"id", "o-1"}}}));
        make();
        waitForMode(true);
        QCOMPARE(heading(), QStringLiteral("Sign in or create an account"));
        QVERIFY(find<QLabel>("newAccountNote")->isVisible());
        QCOMPARE(find<QLabel>("newAccountNote")->text(),
                 QStringLiteral("New here? This same screen creates your account."));

        type(QStringLiteral(" owner@kwantel.test"), QStringLiteral("kwantel-demo-2026 "));
        signIn();
        WAIT_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at("id"), "o-1");
        const auto sent = service->requestsTo("POST", "/auth/continue");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).json,
                 (Json{{"email", "owner@kwantel.test"}, {"password", "kwantel-demo-2026 "}, {"lang", "en"}}));
        QCOMPARE(service->count("POST", "/auth/login"), 0);
        const QStringList log = service->log();
        QVERIFY(log.indexOf("POST /auth/continue") < log.indexOf("GET /auth/profile"));
        QVERIFY(log.indexOf("GET /auth/profile") < log.indexOf("GET /organizations"));
    }

    void startAnswersLeavePlainMode_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("not a map") << 200 << QByteArray(R"([{"registration":true}])");
        QTest::newRow("registration as text") << 200 << QByteArray(R"({"registration":"true"})");
        QTest::newRow("registration missing") << 200 << QByteArray(R"({"production":true})");
        QTest::newRow("failure") << 500 << QByteArray(R"({"message":"DOWN"})");
    }
    void startAnswersLeavePlainMode() {
        QFETCH(int, status);
        QFETCH(QByteArray, config);
        service->onJson("GET", "/config", parsed(config), status);
        service->onJson("GET", "/auth/federated/providers", Json::array(), 500);
        make();
        WAIT_COMPARE(service->count("GET", "/config"), 1);
        WAIT_COMPARE(service->count("GET", "/auth/federated/providers"), 1);
        WAIT_VERIFY(!login->loading());
        QVERIFY(testing::settle());
        QCOMPARE(heading(), QStringLiteral("Sign in to your account"));
        QCOMPARE(button("submit")->text(), QStringLiteral("Sign in"));
        QVERIFY(!find<QLabel>("newAccountNote")->isVisible());
        QCOMPARE(errorText(), QString());
    }

    void notInProductionRefusesBeforeCredentials_data() {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QByteArray>("production");
        QTest::addColumn<bool>("viaPrefill");
        QTest::newRow("plain, false") << false << QByteArray("false") << false;
        QTest::newRow("plain, missing") << false << QByteArray("null") << false;
        QTest::newRow("plain, text") << false << QByteArray(R"("true")") << false;
        QTest::newRow("continue, false") << true << QByteArray("false") << false;
        QTest::newRow("continue, number") << true << QByteArray("1") << false;
        QTest::newRow("automatic sign-in") << false << QByteArray("false") << true;
    }
    void notInProductionRefusesBeforeCredentials() {
        QFETCH(bool, registration);
        QFETCH(QByteArray, production);
        QFETCH(bool, viaPrefill);
        scriptStart(registration, parsed(production));
        service->onJson("POST", "/auth/login", Json{{"token", "t"}});
        service->onJson("POST", "/auth/continue", Json{{"token", "t"}});
        if (viaPrefill) {
            make(kwantel::Prefill{{QStringLiteral("email"), QStringLiteral("a@b.nl")},
                                  {QStringLiteral("password"), QStringLiteral("new password 12")}});
        } else {
            make();
            waitForMode(registration);
            type(QStringLiteral("a@b.nl"), QStringLiteral("long enough password"));
            signIn();
        }
        WAIT_COMPARE(errorText(),
                     QStringLiteral("Exception: This app cannot yet be used with real business records."));
        WAIT_VERIFY(idle());
        QCOMPARE(service->count("POST", "/auth/login"), 0);
        QCOMPARE(service->count("POST", "/auth/continue"), 0);
        QCOMPARE(service->count("GET", "/organizations"), 0);
        QVERIFY(opened.isEmpty());
        QVERIFY(!api->token());
    }

    void serviceRefusals_data() {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain, wrong credentials") << false << 401 << "Exception: Invalid credentials";
        QTest::newRow("continue, wrong password") << true << 401 << "Exception: The password is incorrect.";
        QTest::newRow("continue, too many")
            << true << 429 << "Exception: Too many attempts. Try again in a few minutes.";
        QTest::newRow("plain, other") << false << 503 << "Exception: Action failed (503)";
    }
    void serviceRefusals() {
        QFETCH(bool, registration);
        QFETCH(int, status);
        QFETCH(QString, expected);
        scriptStart(registration);
        service->onJson("POST", registration ? "/auth/continue" : "/auth/login", Json{{"message", "NO"}},
                        status);
        signInWith(registration, QStringLiteral("a@b.nl"), QStringLiteral("wrong password"));
        WAIT_COMPARE(errorText(), expected);
        WAIT_VERIFY(idle());
        QCOMPARE(field("password")->text(), QStringLiteral("wrong password"));
        QCOMPARE(service->count("GET", "/organizations"), 0);
        // The next try starts without the old error.
        service->onJson("POST", registration ? "/auth/continue" : "/auth/login", Json{{"mfaRequired", true}});
        login->setCodeAsker([](QWidget*) { return answerCode(std::nullopt); });
        signIn();
        WAIT_VERIFY(idle());
        WAIT_COMPARE(service->count("POST", registration ? "/auth/continue" : "/auth/login"), 2);
        QCOMPARE(errorText(), QString());
    }

    // --- A new account on the continue road ---

    void newAccountNotConfirmed_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("fix email") << false;
        QTest::newRow("dismissed") << true;
    }
    void newAccountNotConfirmed() {
        QFETCH(bool, escape);
        scriptStart(true);
        service->onJson("POST", "/auth/continue", Json{{"exists", false}});
        signInWith(true, QStringLiteral("  nieuw@example.nl "), QStringLiteral("a long password 1"));
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = openDialog(QStringLiteral("confirmNewAccount"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create a new account?"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 QStringLiteral("There is no account with nieuw@example.nl yet. Create one now with this "
                                "email and password?"));
        QVERIFY(!idle());
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            buttonLabelled(dialog, QStringLiteral("Fix email"))->click();
        WAIT_VERIFY(idle());
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/continue"), 1);
        QCOMPARE(service->requests().last().path, QStringLiteral("/auth/continue"));
        QCOMPARE(errorText(), QString());
        QCOMPARE(field("email")->text(), QStringLiteral("  nieuw@example.nl "));
        QCOMPARE(field("password")->text(), QStringLiteral("a long password 1"));
    }

    void newAccountPasswordLength_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("created");
        QTest::newRow("11 characters") << QStringLiteral("abcdefghijk") << false;
        QTest::newRow("12 characters") << QStringLiteral("abcdefghijkl") << true;
        QTest::newRow("11 with an emoji") << QString::fromUtf8("abcdefghij😀") << false;
    }
    void newAccountPasswordLength() {
        QFETCH(QString, password);
        QFETCH(bool, created);
        scriptStart(true);
        service->onJson("POST", "/auth/continue", Json{{"exists", false}});
        service->onJson("POST", "/auth/continue",
                        Json{{"exists", true}, {"created", true}, {"token", "t-new"}});
        scriptProfile(true);
        service->onJson("GET", "/organizations", Json::array({{{"id", 9}}}));
        signInWith(true, QStringLiteral("nieuw@example.nl"), password);
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = openDialog(QStringLiteral("confirmNewAccount"))));
        buttonLabelled(dialog, QStringLiteral("Create account"))->click();
        WAIT_VERIFY(idle());
        if (!created) {
            QCOMPARE(errorText(), QStringLiteral("Exception: Choose a password of at least 12 characters."));
            QCOMPARE(service->count("POST", "/auth/continue"), 1);
            for (const auto& r : service->requests())
                QVERIFY(!r.json.is_object() || !r.json.contains("create"));
            QVERIFY(opened.isEmpty());
            return;
        }
        WAIT_COMPARE(opened.size(), 1);
        const auto sent = service->requestsTo("POST", "/auth/continue");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).json, (Json{{"email", "nieuw@example.nl"},
                                        {"password", "abcdefghijkl"},
                                        {"lang", "en"},
                                        {"create", true}}));
        QCOMPARE(api->token(), std::optional<QString>(QStringLiteral("t-new")));
        QCOMPARE(errorText(), QString());
    }

    void unfinishedProfileOpensSignUpBeforeOrganizations_data() {
        QTest::addColumn<bool>("completed");
        QTest::newRow("sign-up completed") << true;
        QTest::newRow("sign-up left unfinished") << false;
    }
    void unfinishedProfileOpensSignUpBeforeOrganizations() {
        QFETCH(bool, completed);
        scriptStart(true);
        service->onJson("POST", "/auth/continue", Json{{"exists", true}, {"token", "t"}});
        scriptProfile(false);
        scriptProfile(completed);
        service->onJson("GET", "/organizations", Json::array({{{"id", 5}}}));
        signInWith(true, QStringLiteral("new@kwantel.test"), QStringLiteral("kwantel-demo-2026"));
        WAIT_COMPARE(nav->depth(), 1);
        auto* flow = qobject_cast<kwantel::OnboardingFlow*>(nav->top());
        QVERIFY(flow);
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", "/organizations"), 0);
        QVERIFY(!idle());
        flow->close(completed ? QVariant(true) : QVariant());
        WAIT_VERIFY(idle());
        WAIT_COMPARE(service->count("GET", "/auth/profile"), 2);
        QVERIFY(testing::settle());
        QCOMPARE(nav->depth(), 0);
        QCOMPARE(opened.size(), completed ? 1 : 0);
        QCOMPARE(service->count("GET", "/organizations"), completed ? 1 : 0);
        QCOMPARE(errorText(), QString());
    }

    // --- Two-step codes ---

    void twoStepWithoutCodeStops_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("cancelled") << true;
        QTest::newRow("white space") << false;
    }
    void twoStepWithoutCodeStops() {
        QFETCH(bool, cancelled);
        scriptStart(false);
        service->onJson("POST", "/auth/login",
                        Json{{"mfaRequired", true}, {"methods", {"totp"}}, {"challenge", "c-1"}});
        make();
        waitForMode(false);
        int asked = 0;
        login->setCodeAsker([&asked, cancelled](QWidget*) {
            ++asked;
            return answerCode(cancelled ? std::nullopt : std::optional<QString>(QStringLiteral("  \t ")));
        });
        type(QStringLiteral("mfa@kwantel.test"), QStringLiteral("kwantel-demo-2026"));
        signIn();
        WAIT_VERIFY(idle());
        QVERIFY(testing::settle());
        QCOMPARE(asked, 1);
        QCOMPARE(service->count("POST", "/auth/login/mfa"), 0);
        QCOMPARE(service->count("GET", "/organizations"), 0);
        QCOMPARE(errorText(), QString());
        QCOMPARE(button("submit")->text(), QStringLiteral("Sign in"));
        QVERIFY(opened.isEmpty());
    }

    void twoStepWrongCode() {
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"mfaRequired", true}, {"challenge", "c-2"}});
        service->onJson("POST", "/auth/login/mfa", Json{{"message", "INVALID_CODE"}}, 401);
        make();
        waitForMode(false);
        login->setCodeAsker([](QWidget*) { return answerCode(QStringLiteral("000000")); });
        type(QStringLiteral("mfa@kwantel.test"), QStringLiteral("kwantel-demo-2026"));
        signIn();
        WAIT_COMPARE(errorText(), QStringLiteral("Exception: Invalid credentials"));
        WAIT_VERIFY(idle());
        QCOMPARE(service->count("GET", "/organizations"), 0);
        QVERIFY(opened.isEmpty());
    }

    void twoStepSendsChallengeAsReceived_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("totp") << QByteArray(
            R"({"mfaRequired":true,"methods":["totp"],"challenge":"ch 1/Å+"})");
        QTest::newRow("only passkey")
            << QByteArray(R"({"mfaRequired":true,"methods":["passkey"],"challenge":"ch 1/Å+"})");
        QTest::newRow("no methods, number") << QByteArray(R"({"mfaRequired":true,"challenge":42})");
    }
    void twoStepSendsChallengeAsReceived() {
        QFETCH(QByteArray, answer);
        const Json first = parsed(answer);
        scriptStart(false);
        service->onJson("POST", "/auth/login", first);
        service->onJson("POST", "/auth/login/mfa", Json{{"token", "t-mfa"}});
        service->onJson("GET", "/organizations", Json::array({{{"id", 1}}, {{"id", 2}}}));
        make();
        waitForMode(false);
        login->setCodeAsker([](QWidget*) { return answerCode(QStringLiteral(" 7f3a-91c2 ")); });
        type(QStringLiteral("mfa@kwantel.test"), QStringLiteral("kwantel-demo-2026"));
        signIn();
        WAIT_COMPARE(officeCalls, 1);
        const auto sent = service->requestsTo("POST", "/auth/login/mfa");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).json, (Json{{"challenge", first.at("challenge")}, {"code", "7f3a-91c2"}}));
        QCOMPARE(api->token(), std::optional<QString>(QStringLiteral("t-mfa")));
        QVERIFY(opened.isEmpty());
    }

    void twoStepThroughTheCodeDialog() {
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"mfaRequired", true}, {"challenge", "c-3"}});
        service->onJson("POST", "/auth/login/mfa", Json{{"token", "t"}});
        service->onJson("GET", "/organizations", Json::array({{{"id", 3}}}));
        make();
        waitForMode(false);
        type(QStringLiteral("mfa@kwantel.test"), QStringLiteral("kwantel-demo-2026"));
        QTest::keyClick(field("password"), Qt::Key_Return);
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = openDialog(QStringLiteral("twoStepCodeDialog"))));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Code from your app"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                 QStringLiteral("Open your codes app (such as Passwords on iPhone) and type the 6 digits. No "
                                "access? Use a recovery code."));
        auto* code = dialog->findChild<QLineEdit*>(QStringLiteral("code"));
        QCOMPARE(code->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(code, QStringLiteral("  12 34 56 "));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->text(), QStringLiteral("Cancel"));
        dialog->findChild<QPushButton*>(QStringLiteral("continue"))->click();
        WAIT_COMPARE(opened.size(), 1);
        QCOMPARE(service->requestsTo("POST", "/auth/login/mfa").value(0).json.at("code"), "12 34 56");
    }

    void twoStepDialogCancelled() {
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"mfaRequired", true}, {"challenge", "c-4"}});
        signInWith(false, QStringLiteral("mfa@kwantel.test"), QStringLiteral("kwantel-demo-2026"));
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = openDialog(QStringLiteral("twoStepCodeDialog"))));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("code")), QStringLiteral("123456"));
        dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        WAIT_VERIFY(idle());
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/login/mfa"), 0);
        QCOMPARE(errorText(), QString());
    }

    // --- What the sign-in opens ---

    void organisationOutcomes_data() {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QByteArray>("organizations");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("openedCount");
        QTest::addColumn<int>("office");
        QTest::addColumn<bool>("businessForm");
        QTest::addColumn<QString>("error");
        const QByteArray none = "[]";
        const QByteArray one = R"([{"id":101,"name":"Bakkerij De Zon"}])";
        const QByteArray two = R"([{"id":101},{"id":"102"}])";
        QTest::newRow("plain, none") << false << none << "BUSINESS_OWNER" << 0 << 0 << false
                                     << "Exception: No organization for this account";
        QTest::newRow("plain, none, bookkeeper")
            << false << none << "ACCOUNTANT" << 0 << 1 << false << QString();
        QTest::newRow("plain, one") << false << one << "BUSINESS_OWNER" << 1 << 0 << false << QString();
        QTest::newRow("plain, two") << false << two << "BUSINESS_OWNER" << 0 << 1 << false << QString();
        QTest::newRow("continue, none") << true << none << "BUSINESS_OWNER" << 0 << 0 << true << QString();
        QTest::newRow("continue, none, bookkeeper")
            << true << none << "ACCOUNTANT" << 0 << 1 << false << QString();
        QTest::newRow("continue, one") << true << one << "BUSINESS_OWNER" << 1 << 0 << false << QString();
        QTest::newRow("continue, two") << true << two << "ACCOUNTANT" << 0 << 1 << false << QString();
    }
    void organisationOutcomes() {
        QFETCH(bool, registration);
        QFETCH(QByteArray, organizations);
        QFETCH(QString, kind);
        QFETCH(int, openedCount);
        QFETCH(int, office);
        QFETCH(bool, businessForm);
        QFETCH(QString, error);
        scriptStart(registration);
        service->onJson("POST", "/auth/login", Json{{"token", "t"}});
        service->onJson("POST", "/auth/continue", Json{{"exists", true}, {"token", "t"}});
        scriptProfile(true, kind.toUtf8().constData());
        service->onJson("GET", "/organizations", parsed(organizations));
        signInWith(registration, QStringLiteral("user@example.nl"), QStringLiteral("kwantel-demo-2026"));
        WAIT_VERIFY(service->count("GET", "/organizations") == 1);
        WAIT_VERIFY(idle());
        QVERIFY(testing::settle());
        QCOMPARE(opened.size(), openedCount);
        QCOMPARE(officeCalls, office);
        QCOMPARE(errorText(), error);
        QCOMPARE(find<QWidget>("businessForm")->isVisible(), businessForm);
        QCOMPARE(find<QWidget>("signInForm")->isVisible(), !businessForm);
        if (openedCount == 1)
            QCOMPARE(opened.at(0), parsed(organizations).at(0));
    }

    void unreadableOrganisations_data() {
        QTest::addColumn<QByteArray>("organizations");
        QTest::newRow("object") << QByteArray(R"({"items":[{"id":1}]})");
        QTest::newRow("text") << QByteArray(R"("none")");
        QTest::newRow("number in list") << QByteArray("[1]");
        QTest::newRow("no id") << QByteArray(R"([{"name":"Zon"}])");
        QTest::newRow("empty id") << QByteArray(R"([{"id":""}])");
        QTest::newRow("null id") << QByteArray(R"([{"id":null},{"id":2}])");
    }
    void unreadableOrganisations() {
        QFETCH(QByteArray, organizations);
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"token", "t"}});
        service->onJson("GET", "/organizations", parsed(organizations));
        signInWith(false, QStringLiteral("user@example.nl"), QStringLiteral("kwantel-demo-2026"));
        WAIT_COMPARE(errorText(), QStringLiteral("Exception: The list of organizations could not be read."));
        WAIT_VERIFY(idle());
        QVERIFY(opened.isEmpty());
        QCOMPARE(officeCalls, 0);
    }

    // --- The business request ---

    void reachBusinessForm() {
        scriptStart(true);
        service->onJson("POST", "/auth/continue", Json{{"exists", true}, {"token", "t"}});
        scriptProfile(true);
        service->onJson("GET", "/organizations", Json::array());
        signInWith(true, QStringLiteral("owner@example.nl"), QStringLiteral("kwantel-demo-2026"));
        WAIT_VERIFY(find<QWidget>("businessForm")->isVisible());
        WAIT_VERIFY(idle());
    }

    void businessRequestForm() {
        reachBusinessForm();
        QCOMPARE(find<QLabel>("businessHeading")->text(), QStringLiteral("Your business"));
        QCOMPARE(find<QLabel>("businessNameLabel")->text(), QStringLiteral("Business name"));
        QCOMPARE(find<QLabel>("legalFormLabel")->text(), QStringLiteral("Legal form"));
        QCOMPARE(button("requestBusiness")->text(), QStringLiteral("Request business"));
        QVERIFY(!find<QToolButton>("languagePicker")->isVisible());
        auto* legal = find<QComboBox>("legalForm");
        QCOMPARE(legal->count(), 2);
        QCOMPARE(legal->currentText(), QStringLiteral("Sole proprietorship"));
        QCOMPARE(legal->itemText(1), QStringLiteral("General partnership (VOF)"));

        service->onJson("POST", "/organizations/request",
                        Json{{"id", 77}, {"name", "Zon"}, {"legal_form", "VOF"}});
        auto* name = field("businessName");
        QTest::keyClicks(name, QStringLiteral("  ab  "));
        button("requestBusiness")->click();
        QCOMPARE(errorText(), QStringLiteral("Enter your business name."));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/organizations/request"), 0);

        name->clear();
        QTest::keyClicks(name, QStringLiteral("  Zon  "));
        legal->setCurrentIndex(1);
        button("requestBusiness")->click();
        WAIT_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at("id"), 77);
        const auto sent = service->requestsTo("POST", "/organizations/request");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).json, (Json{{"name", "Zon"}, {"legalForm", "VOF"}}));
        QCOMPARE(errorText(), QString());
    }

    void businessRequestFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("refused") << 409 << QByteArray(R"({"message":"EXISTS"})")
                                 << "Exception: Action failed (409)";
        QTest::newRow("no id") << 200 << QByteArray(R"({"name":"Zon"})")
                               << "Exception: This organization cannot be opened.";
        QTest::newRow("list") << 200 << QByteArray(R"([{"id":1}])")
                              << "Exception: This organization cannot be opened.";
    }
    void businessRequestFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        reachBusinessForm();
        service->onJson("POST", "/organizations/request", parsed(answer), status);
        QTest::keyClicks(field("businessName"), QStringLiteral("Zon"));
        QTest::keyClick(field("businessName"), Qt::Key_Return);
        WAIT_COMPARE(errorText(), expected);
        WAIT_VERIFY(button("requestBusiness")->isEnabled());
        QCOMPARE(service->requestsTo("POST", "/organizations/request").value(0).json,
                 (Json{{"name", "Zon"}, {"legalForm", "EENMANSZAAK"}}));
        QVERIFY(opened.isEmpty());
    }

    // --- The reset link ---

    void resetMode() {
        scriptStart(true);
        service->onJson("POST", "/auth/password-reset/request", Json{{"ok", true}});
        make();
        waitForMode(true);
        button("toggleReset")->click();
        QCOMPARE(heading(), QStringLiteral("Reset your password"));
        QCOMPARE(find<QLabel>("emailLabel")->text(), QStringLiteral("Email address"));
        QVERIFY(!field("password")->isVisible());
        QVERIFY(!find<QCheckBox>("remember")->isVisible());
        QVERIFY(!find<QLabel>("newAccountNote")->isVisible());
        QCOMPARE(button("submit")->text(), QStringLiteral("Send reset link"));
        QCOMPARE(button("toggleReset")->text(), QStringLiteral("Back to sign in"));

        QTest::keyClicks(field("email"), QStringLiteral("sanne at example"));
        signIn();
        QCOMPARE(errorText(), QStringLiteral("Enter your email address."));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/password-reset/request"), 0);

        // Leaving reset mode clears the error; coming back starts clean.
        button("toggleReset")->click();
        QCOMPARE(errorText(), QString());
        QCOMPARE(heading(), QStringLiteral("Sign in or create an account"));
        button("toggleReset")->click();

        field("email")->clear();
        QTest::keyClicks(field("email"), QStringLiteral(" sanne@example.nl "));
        QTest::keyClick(field("email"), Qt::Key_Return);
        WAIT_COMPARE(
            infoText(),
            QStringLiteral("If this account exists, you will receive a reset link shortly. Check spam too."));
        QCOMPARE(errorText(), QString());
        QCOMPARE(heading(), QStringLiteral("Reset your password"));
        QCOMPARE(service->requestsTo("POST", "/auth/password-reset/request").value(0).json,
                 (Json{{"email", "sanne@example.nl"}, {"lang", "en"}}));
        QCOMPARE(service->count("POST", "/auth/login"), 0);
        QCOMPARE(service->count("POST", "/auth/continue"), 0);

        button("toggleReset")->click();
        QCOMPARE(infoText(), QString());
        QCOMPARE(errorText(), QString());
        QVERIFY(field("password")->isVisible());
    }

    void resetFailureShowsError() {
        scriptStart(false);
        service->onJson("POST", "/auth/password-reset/request", Json{{"message", "INVALID_EMAIL"}}, 422);
        make();
        waitForMode(false);
        button("toggleReset")->click();
        QTest::keyClicks(field("email"), QStringLiteral("a@b"));
        signIn();
        WAIT_COMPARE(errorText(), QStringLiteral("Exception: Action failed (422)"));
        QCOMPARE(infoText(), QString());
        WAIT_VERIFY(idle());
    }

    // --- Busy state, keys and controls ---

    void busyWhileWaiting_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("sign-in") << false;
        QTest::newRow("reset link") << true;
    }
    void busyWhileWaiting() {
        QFETCH(bool, reset);
        scriptPlainRoad();
        service->onJson("POST", "/auth/password-reset/request", Json{{"ok", true}});
        make();
        waitForMode(false);
        if (reset)
            button("toggleReset")->click();
        type(QStringLiteral("a@b.nl"), QStringLiteral("pw"));
        service->hold();
        signIn();
        WAIT_COMPARE(service->held(), 1);
        QCOMPARE(button("submit")->text(), QStringLiteral("Signing in…"));
        QVERIFY(!button("submit")->isEnabled());
        QVERIFY(!button("toggleReset")->isEnabled());
        QVERIFY(field("email")->isReadOnly());
        // Enter and clicks do not start a second operation.
        if (!reset)
            QTest::keyClick(field("password"), Qt::Key_Return);
        QVERIFY(testing::settle());
        QCOMPARE(service->held(), 1);
        service->release();
        WAIT_VERIFY(idle());
        QCOMPARE(button("submit")->text(),
                 reset ? QStringLiteral("Send reset link") : QStringLiteral("Sign in"));
        QVERIFY(!field("email")->isReadOnly());
        QCOMPARE(service->count("POST", "/auth/login"), reset ? 0 : 1);
        QCOMPARE(service->count("POST", "/auth/password-reset/request"), reset ? 1 : 0);
    }

    void enterInPasswordFieldSignsIn() {
        scriptPlainRoad();
        make();
        waitForMode(false);
        type(QStringLiteral("a@b.nl"), QStringLiteral("pw"));
        QTest::keyClick(field("email"), Qt::Key_Return); // moves on to the password
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", "/auth/login"), 0);
        QTest::keyClick(field("password"), Qt::Key_Enter);
        WAIT_COMPARE(opened.size(), 1);
        QCOMPARE(service->count("POST", "/auth/login"), 1);
    }

    void showAndHidePassword() {
        scriptStart(false);
        make();
        auto* toggle = login->findChild<QAction*>(QStringLiteral("togglePassword"));
        QVERIFY(toggle);
        QCOMPARE(field("password")->echoMode(), QLineEdit::Password);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Show password"));
        toggle->trigger();
        QCOMPARE(field("password")->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->toolTip(), QStringLiteral("Hide password"));
        toggle->trigger();
        QCOMPARE(field("password")->echoMode(), QLineEdit::Password);
    }

    void rememberBox_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    void rememberBox() {
        QFETCH(bool, remember);
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"token", "t-keep"}});
        service->onJson("GET", "/organizations", Json::array({{{"id", 1}}}));
        make();
        waitForMode(false);
        auto* box = find<QCheckBox>("remember");
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("Save my sign-in"));
        if (!remember)
            box->click();
        QCOMPARE(box->isChecked(), remember);
        type(QStringLiteral("a@b.nl"), QStringLiteral("pw"));
        signIn();
        WAIT_COMPARE(opened.size(), 1);
        QCOMPARE(api->remember(), remember);
        QCOMPARE(api->token(), std::optional<QString>(QStringLiteral("t-keep")));
        QCOMPARE(testing::store().entries.contains(api->sessionKey()), remember);
        if (!remember)
            QCOMPARE(testing::store().writes, 0);
    }

    // --- The automatic sign-in after a new password ---

    void prefillSignsInAfterFirstFrame_data() {
        QTest::addColumn<bool>("withPassword");
        QTest::newRow("with password") << true;
        QTest::newRow("without password") << false;
    }
    void prefillSignsInAfterFirstFrame() {
        QFETCH(bool, withPassword);
        scriptStart(false);
        service->onJson("POST", "/auth/login", Json{{"token", "t"}});
        service->onJson("GET", "/organizations", Json::array({{{"id", 4}}}));
        kwantel::Prefill prefill{{QStringLiteral("email"), QStringLiteral("sanne@example.nl")}};
        if (withPassword)
            prefill.insert(QStringLiteral("password"), QStringLiteral("a new password!"));
        make(prefill);
        QCOMPARE(field("email")->text(), QStringLiteral("sanne@example.nl"));
        QCOMPARE(field("password")->text(), withPassword ? QStringLiteral("a new password!") : QString());
        WAIT_COMPARE(opened.size(), 1);
        const auto sent = service->requestsTo("POST", "/auth/login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).json, (Json{{"identifier", "sanne@example.nl"},
                                        {"password", withPassword ? "a new password!" : ""}}));
    }

    void prefillWithoutEmailStartsNothing() {
        scriptStart(false);
        make(kwantel::Prefill{{QStringLiteral("email"), QString()},
                              {QStringLiteral("password"), QStringLiteral("pw")}});
        WAIT_COMPARE(service->count("GET", "/config"), 1);
        WAIT_VERIFY(!login->loading());
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", "/config"), 1);
        QCOMPARE(service->count("POST", "/auth/login"), 0);
        QCOMPARE(field("email")->text(), QString());
        QCOMPARE(field("password")->text(), QString());
        QVERIFY(idle());
    }

    // --- Languages ---

    void languageSwitchKeepsTypingAndMirrors() {
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        scriptStart(false);
        kwantel::Kwantel root(service->baseUrl(), kLoginOrigin);
        root.resize(900, 800);
        root.show();
        WAIT_COMPARE(root.screen(), kwantel::Kwantel::Screen::login);
        login = root.findChild<Login*>(); // inside the wide sign-in's wrapper
        QVERIFY(login);
        WAIT_COMPARE(service->count("GET", "/config"), 1);
        QCOMPARE(heading(), QStringLiteral("Inloggen op uw account"));
        QCOMPARE(button("submit")->text(), QStringLiteral("Inloggen"));
        QCOMPARE(find<QLabel>("brandTagline")->text(), QStringLiteral("Boekhouden zonder gedoe"));
        QTest::keyClicks(field("email"), QStringLiteral("sanne@example.nl"));
        QTest::keyClicks(field("password"), QStringLiteral("geheim"));
        QVERIFY(!login->isRightToLeft());
        auto* picker = find<QToolButton>("languagePicker");
        WAIT_VERIFY(picker->mapTo(login, QPoint(0, 0)).x() > login->width() / 2);

        QAction* arabic = picker->menu()->findChild<QAction*>(QStringLiteral("language-ar"));
        QVERIFY(arabic);
        arabic->trigger();
        QCOMPARE(kwantel::l10n::current(), AppLanguage::ar);
        QCOMPARE(root.findChild<Login*>(), login.data()); // the same screen, not a new one
        QVERIFY(login->isRightToLeft());
        QCOMPARE(heading(), QString::fromUtf8("سجّل الدخول إلى حسابك"));
        QCOMPARE(button("submit")->text(), QString::fromUtf8("ادخل إلى حسابك"));
        QCOMPARE(find<QLabel>("emailLabel")->text(), QString::fromUtf8("البريد الإلكتروني أو الهاتف"));
        QCOMPARE(find<QLabel>("brandTagline")->text(), QString::fromUtf8("محاسبك ببساطة"));
        QCOMPARE(field("email")->text(), QStringLiteral("sanne@example.nl"));
        QCOMPARE(field("password")->text(), QStringLiteral("geheim"));
        // The address keeps running left to right inside the mirrored card.
        QCOMPARE(field("email")->layoutDirection(), Qt::LeftToRight);
        QVERIFY(field("password")->isRightToLeft());
        // The language menu stands at the end of its line: on the left now.
        WAIT_VERIFY(picker->mapTo(login, QPoint(0, 0)).x() < login->width() / 2);

        picker->menu()->findChild<QAction*>(QStringLiteral("language-en"))->trigger();
        QVERIFY(!login->isRightToLeft());
        WAIT_VERIFY(picker->mapTo(login, QPoint(0, 0)).x() > login->width() / 2);
        QCOMPARE(heading(), QStringLiteral("Sign in to your account"));
        QCOMPARE(field("email")->text(), QStringLiteral("sanne@example.nl"));
        login = nullptr;
    }

    void arabicTexts() {
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        scriptStart(true);
        service->onJson("POST", "/auth/continue", Json{{"exists", false}});
        make();
        WAIT_COMPARE(button("submit")->text(), QString::fromUtf8("متابعة"));
        type(QStringLiteral("new@example.nl"), QStringLiteral("a long password 1"));
        signIn();
        QDialog* dialog = nullptr;
        WAIT_VERIFY((dialog = openDialog(QStringLiteral("confirmNewAccount"))));
        // The address is isolated left to right inside the Arabic sentence.
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("dialogText"))
                    ->text()
                    .contains(QChar(0x2066) + QStringLiteral("new@example.nl") + QChar(0x2069)));
        QCOMPARE(service->requestsTo("POST", "/auth/continue").value(0).json.at("lang"), "ar");
        QTest::keyClick(dialog, Qt::Key_Escape);
        WAIT_VERIFY(idle());
    }

    void screenGoneWhileWaiting() {
        scriptPlainRoad();
        make();
        waitForMode(false);
        type(QStringLiteral("a@b.nl"), QStringLiteral("pw"));
        service->hold("POST", "/auth/login");
        signIn();
        WAIT_COMPARE(service->held("POST", "/auth/login"), 1);
        delete login.data();
        // The sign-in's answer comes after the screen has gone and is dropped.
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", "/auth/login"));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", "/organizations"), 0);
        QVERIFY(opened.isEmpty());
    }
};

KWANTEL_TEST(LoginTest)

#include "test_login.moc"
