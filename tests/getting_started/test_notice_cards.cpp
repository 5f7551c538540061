// The account reminders and the consent to the data processing agreement:
// what they show for which answer, what they send, and how they react to
// failures and to a changed account.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/notifiers.h"
#include "getting_started/notice_cards.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using kwantel::AccountReminders;
using kwantel::Api;
using kwantel::AppLanguage;
using kwantel::DpaConsentCard;
using kwantel::Json;

namespace {

// The service listens on its own base URL, while this origin goes to the client apart from it.
// readOpensTheAgreementPage() builds its expected page address from it, so a link made from the
// service's address would fail there.
const QString kOrigin = QStringLiteral("http://127.0.0.1:9");

// A window with a navigation stack and a message area, like the root's.
struct Harness {
    // The window is held by value and owns the rest through Qt's parent links. A harness is local
    // to its test function, so the card dies with it, before cleanup() resets the client the card
    // was made with.
    QWidget window;
    kwantel::Navigator* navigator;
    kwantel::Messenger* messenger;
    QWidget* base;
    QVBoxLayout* column;

    Harness() {
        auto* layout = new QVBoxLayout(&window);
        navigator = new kwantel::Navigator(&window);
        layout->addWidget(navigator);
        messenger = new kwantel::Messenger(&window);
        base = new QWidget;
        column = new QVBoxLayout(base);
        navigator->setBase(base);
        window.resize(700, 600);
    }
    // Adding the card to the column gives it a parent, so the test must not delete it. The window
    // is shown last because isVisible() stays false as long as an ancestor is hidden. The card
    // comes back in its own type, so tests can call its methods.
    template <typename Card> Card* put(Card* card) {
        column->addWidget(card);
        column->addStretch(1);
        window.show();
        return card;
    }
};

// Wraps a value in U+2066 and U+2069, a left-to-right isolate. The cards put these marks around an
// email address, so that it keeps its order inside right-to-left text, and the expected texts must
// contain them too.
QString isolated(const QString& s) {
    return QChar(0x2066) + s + QChar(0x2069);
}

} // namespace

// A fresh fake service and client for every test, in English.
class CardTest : public QObject {
    Q_OBJECT
  protected:
    std::unique_ptr<testing::FakeService> service;
    std::unique_ptr<Api> api;

    // A null pointer counts as not shown. Visible also means that the ancestors are visible, so a
    // notice inside a hidden card gives false.
    static bool shown(QWidget* w) { return w && w->isVisible(); }

  private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so scripted answers
    // and request counts start empty. The language is set because the expected texts are English.
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(AppLanguage::en);
        service = std::make_unique<testing::FakeService>();
        api = std::make_unique<Api>(service->baseUrl(), kOrigin);
    }
    void cleanup() {
        // The client goes before the service it talks to.
        api.reset();
        service.reset();
        // The language setting is shared by the whole process and would otherwise carry over into
        // the next test.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }
};

// The card loads the profile by itself once it is up, and these tests steer it through the
// scripted answers. Several answers for one route are served in the order they were added, and the
// last one is repeated.
class AccountRemindersTest : public CardTest {
    Q_OBJECT

  private Q_SLOTS:

    // The rows hold the profile as text, so that a list fits in the same column as a map. A notice
    // needs an explicit value: emailVerified must be false, or security.recommended must be true.
    void showsWhatTheProfileAsksFor_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("security");
        QTest::newRow("all fine")
            << R"({"email":"a@b.nl","emailVerified":true,"security":{"recommended":false}})" << false
            << false;
        // An absent emailVerified is not the same as false: an answer without the key must not ask
        // for a confirmation.
        QTest::newRow("keys missing") << R"({"email":"a@b.nl"})" << false << false;
        QTest::newRow("unconfirmed") << R"({"email":"a@b.nl","emailVerified":false})" << true << false;
        QTest::newRow("weak") << R"({"emailVerified":true,"security":{"recommended":true}})" << false << true;
        QTest::newRow("both") << R"({"emailVerified":false,"security":{"recommended":true}})" << true << true;
        // An answer of the wrong shape counts as nothing to report and must not break the card.
        QTest::newRow("not a map") << R"([1,2])" << false << false;
    }
    void showsWhatTheProfileAsksFor() {
        QFETCH(QString, profile);
        QFETCH(bool, email);
        QFETCH(bool, security);
        service->onJson("GET", "/auth/profile", kwantel::json::parse(profile.toUtf8()));
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        QVERIFY(!shown(card)); // nothing before the answer
        WAIT_COMPARE(service->count("GET", "/auth/profile"), 1);
        // The count tells only that the request has reached the service. Rows that expect nothing
        // look the same before the answer, so without this step they would pass too early.
        QVERIFY(testing::answered(*api));
        QCOMPARE(shown(card->findChild<QFrame*>("emailNotice")), email);
        QCOMPARE(shown(card->findChild<QFrame*>("securityNotice")), security);
        // With nothing to show the block takes no space.
        QCOMPARE(shown(card), email || security);
    }

    void sendAgainSendsLanguageAndChangesText() {
        service->onJson("GET", "/auth/profile", {{"email", "noor@example.nl"}, {"emailVerified", false}});
        service->onJson("POST", "/auth/email/resend-mine", {{"ok", true}});
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        // The label exists before the profile is loaded and is rewritten in place, so this pointer
        // serves for both texts below.
        auto* text = card->findChild<QLabel*>("emailNoticeText");
        WAIT_VERIFY(shown(card->findChild<QFrame*>("emailNotice")));
        QCOMPARE(card->findChild<QLabel*>("emailNoticeTitle")->text(),
                 QStringLiteral("Confirm your email address"));
        QCOMPARE(text->text(),
                 QStringLiteral("We emailed %1. Tap the button there; this note then disappears.")
                     .arg(isolated("noor@example.nl")));
        auto* resend = card->findChild<QPushButton*>("resendEmail");
        QCOMPARE(resend->text(), QStringLiteral("Send again"));
        QTest::mouseClick(resend, Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", "/auth/email/resend-mine"), 1);
        // The body carries the language set in init().
        QCOMPARE(service->requestsTo("POST", "/auth/email/resend-mine").at(0).json, Json({{"lang", "en"}}));
        // The text changes after the service has answered, not on the click, hence the wait.
        WAIT_COMPARE(text->text(), QStringLiteral("New email sent to %1.").arg(isolated("noor@example.nl")));
        QVERIFY(!shown(resend));
    }

    // A refused send must leave the notice as it was, so the user can try again. The message shows
    // the status 429 and not the service's own RATE_LIMITED.
    void failedSendShowsSnackBarAndKeepsButton() {
        service->onJson("GET", "/auth/profile", {{"email", "noor@example.nl"}, {"emailVerified", false}});
        service->onJson("POST", "/auth/email/resend-mine", {{"message", "RATE_LIMITED"}}, 429);
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        auto* resend = card->findChild<QPushButton*>("resendEmail");
        WAIT_VERIFY(shown(resend));
        QTest::mouseClick(resend, Qt::LeftButton);
        WAIT_COMPARE(h.messenger->lastText(), QStringLiteral("Exception: Action failed (429)"));
        QVERIFY(shown(resend));
        QVERIFY(card->findChild<QLabel*>("emailNoticeText")->text().startsWith("We emailed"));
    }

    void reloadsWhenTheAccountChanged() {
        // The address was confirmed through a link meanwhile.
        service->onJson("GET", "/auth/profile", {{"email", "noor@example.nl"}, {"emailVerified", false}});
        // This is the answer to the second load. The wait for the notice below makes sure the
        // first load has used up the first answer before the signal is raised.
        service->onJson("GET", "/auth/profile", {{"email", "noor@example.nl"}, {"emailVerified", true}});
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        WAIT_VERIFY(shown(card->findChild<QFrame*>("emailNotice")));
        kwantel::onboarding::accountChanged().raise();
        WAIT_COMPARE(service->count("GET", "/auth/profile"), 2);
        // With the address confirmed and no security advice in the answer nothing is left to show,
        // so the card itself goes, not just the notice.
        WAIT_VERIFY(!shown(card));
    }

    // The dismissal lives in the card object. The one scripted answer keeps recommending security
    // in all three loads of this test, so nothing but the dismissal can keep the notice hidden.
    void laterHidesSecurityForTheCardsLife() {
        service->onJson("GET", "/auth/profile",
                        {{"emailVerified", true}, {"security", {{"recommended", true}}}});
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        auto* security = card->findChild<QFrame*>("securityNotice");
        WAIT_VERIFY(shown(security));
        QTest::mouseClick(card->findChild<QPushButton*>("securityLater"), Qt::LeftButton);
        QVERIFY(!shown(security));
        // The address is confirmed, so the security notice was the last thing shown and the card
        // hides along with it.
        QVERIFY(!shown(card));
        // Back in the foreground: a reload, and the notice stays hidden.
        const int before = service->count("GET", "/auth/profile");
        // The signal is emitted by hand, since the test does not really leave the foreground.
        // Going inactive must not load anything: the count below allows one request for the pair.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        WAIT_COMPARE(service->count("GET", "/auth/profile"), before + 1);
        QVERIFY(testing::answered(*api));
        QVERIFY(!shown(security));
        // A card made anew asks again.
        Harness again;
        // The first card is still alive beside this one and gets the same answer, which shows that
        // a dismissal is not shared between cards.
        auto* fresh = again.put(new AccountReminders(*api));
        WAIT_VERIFY(shown(fresh->findChild<QFrame*>("securityNotice")));
    }

    void turnOnOpensSetUpAndReloadsWhenItCloses() {
        service->onJson("GET", "/auth/profile",
                        {{"emailVerified", true}, {"security", {{"recommended", true}}}});
        service->onJson("GET", "/auth/profile",
                        {{"emailVerified", true}, {"security", {{"recommended", false}}}});
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        WAIT_VERIFY(shown(card->findChild<QFrame*>("securityNotice")));
        QTest::mouseClick(card->findChild<QPushButton*>("turnOnSecurity"), Qt::LeftButton);
        // The base page does not count in the depth, so 1 means that one page lies on top of it.
        WAIT_COMPARE(h.navigator->depth(), 1);
        QCOMPARE(h.navigator->top()->objectName(), QStringLiteral("securitySetup"));
        // Opening the page must not reload the profile. With the count still at 1 here, the 2
        // below can come only from closing the page.
        QCOMPARE(service->count("GET", "/auth/profile"), 1);
        QVERIFY(h.navigator->back());
        WAIT_COMPARE(service->count("GET", "/auth/profile"), 2);
        WAIT_VERIFY(!shown(card));
    }

    void failedLoadKeepsWhatIsShown() {
        service->onJson("GET", "/auth/profile", {{"email", "a@b.nl"}, {"emailVerified", false}});
        service->onJson("GET", "/auth/profile", {{"message", "BROKEN"}}, 500);
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        WAIT_VERIFY(shown(card->findChild<QFrame*>("emailNotice")));
        // Runs the second load to its end, so the checks after it see the card once the 500 has
        // been handled.
        testing::runTask(card->load());
        QVERIFY(shown(card->findChild<QFrame*>("emailNotice")));
        // An empty text means that no snack bar was shown. A failed load stays silent, unlike a
        // failed send, which the user asked for.
        QCOMPARE(h.messenger->lastText(), QString());
    }

    void texts_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lang");
        QTest::newRow("nl") << AppLanguage::nl << QStringLiteral("Bevestig uw e-mailadres")
                            << QStringLiteral("nl");
        QTest::newRow("ar") << AppLanguage::ar << QStringLiteral("أكّد بريدك الإلكتروني")
                            << QStringLiteral("ar");
    }
    void texts() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, title);
        QFETCH(QString, lang);
        service->onJson("GET", "/auth/profile", {{"email", "a@b.nl"}, {"emailVerified", false}});
        service->onJson("POST", "/auth/email/resend-mine", {{"ok", true}});
        Harness h;
        auto* card = h.put(new AccountReminders(*api));
        WAIT_VERIFY(shown(card->findChild<QFrame*>("emailNotice")));
        // The language changes while the notice is already on screen. The title is compared
        // without a wait, so the card must update its texts during this call.
        kwantel::l10n::appLanguage().set(language);
        QCOMPARE(card->findChild<QLabel*>("emailNoticeTitle")->text(), title);
        QTest::mouseClick(card->findChild<QPushButton*>("resendEmail"), Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", "/auth/email/resend-mine"), 1);
        // The card was made in English, so the code sent must be read at the moment of the click.
        QCOMPARE(service->requestsTo("POST", "/auth/email/resend-mine").at(0).json,
                 Json({{"lang", lang.toStdString()}}));
    }
};

// The card asks for the agreements of the organisation whose id it is given and appears when
// dpa.accepted is false. Agreeing sends the received version back, which ties the consent to that
// text.
class DpaConsentCardTest : public CardTest {
    Q_OBJECT

  private Q_SLOTS:

    void acceptSendsVersionAndDisappears() {
        service->onJson("GET", "/organizations/107/agreements",
                        {{"dpa", {{"version", "2026-01"}, {"accepted", false}}}});
        service->onJson("POST", "/organizations/107/agreements/dpa/accept", {{"dpa", {{"accepted", true}}}});
        Harness h;
        auto* card = h.put(new DpaConsentCard(*api, QStringLiteral("107")));
        WAIT_VERIFY(shown(card));
        QCOMPARE(card->findChild<QLabel*>("dpaNoticeTitle")->text(),
                 QStringLiteral("One agreement, then we handle the rest"));
        QCOMPARE(
            card->findChild<QLabel*>("dpaNoticeText")->text(),
            QStringLiteral("To process your books we need your agreement to the data processing agreement."));
        auto* agree = card->findChild<QPushButton*>("dpaAgree");
        QCOMPARE(agree->text(), QStringLiteral("I agree"));
        QTest::mouseClick(agree, Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", "/organizations/107/agreements/dpa/accept"), 1);
        QCOMPARE(service->requestsTo("POST", "/organizations/107/agreements/dpa/accept").at(0).json,
                 Json({{"version", "2026-01"}, {"confirm", true}}));
        WAIT_VERIFY(!shown(card));
        // The card hides on the strength of the accept answer. A second GET would mean that it had
        // asked again.
        QCOMPARE(service->count("GET", "/organizations/107/agreements"), 1);
    }

    // The version is a number here and a string in the test above. It must return in the type it
    // came in: 3 and not "3".
    void versionGoesBackUnchanged() {
        service->onJson("GET", "/organizations/7/agreements",
                        {{"dpa", {{"version", 3}, {"accepted", false}}}});
        service->onJson("POST", "/organizations/7/agreements/dpa/accept", {{"ok", true}});
        Harness h;
        auto* card = h.put(new DpaConsentCard(*api, QStringLiteral("7")));
        WAIT_VERIFY(shown(card));
        QTest::mouseClick(card->findChild<QPushButton*>("dpaAgree"), Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", "/organizations/7/agreements/dpa/accept"), 1);
        QCOMPARE(service->requestsTo("POST", "/organizations/7/agreements/dpa/accept").at(0).json,
                 Json({{"version", 3}, {"confirm", true}}));
    }

    void failedAcceptKeepsCardAndOffersButtonAgain() {
        service->onJson("GET", "/organizations/107/agreements",
                        {{"dpa", {{"version", "2026-01"}, {"accepted", false}}}});
        service->onJson("POST", "/organizations/107/agreements/dpa/accept", {{"message", "VERSION_MISMATCH"}},
                        409);
        Harness h;
        auto* card = h.put(new DpaConsentCard(*api, QStringLiteral("107")));
        auto* agree = card->findChild<QPushButton*>("dpaAgree");
        WAIT_VERIFY(shown(agree));
        const QString accept = QStringLiteral("/organizations/107/agreements/dpa/accept");
        // Holding starts before the click, so the answer cannot slip through and the busy state
        // lasts as long as the test needs it.
        service->hold("POST", accept);
        QTest::mouseClick(agree, Qt::LeftButton);
        WAIT_COMPARE(service->held("POST", accept), 1);
        // Busy while sending: a second click sends nothing.
        QVERIFY(!agree->isEnabled());
        QTest::mouseClick(agree, Qt::LeftButton);
        // Gives a wrongly sent second request time to arrive. Without it the count below could be
        // 1 simply because it was read too early.
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", accept), 1);
        QCOMPARE(h.messenger->lastText(), QString());
        service->release("POST", accept);
        WAIT_COMPARE(h.messenger->lastText(), QStringLiteral("Exception: Action failed (409)"));
        QVERIFY(shown(card));
        QVERIFY(agree->isEnabled());
        // Still one request after the failure: the card leaves trying again to the user.
        QCOMPARE(service->count("POST", "/organizations/107/agreements/dpa/accept"), 1);
    }

    // Four answers that must keep the card hidden: already accepted, no dpa key, a list in place
    // of a map, and a refusal with status 403.
    void nothingToAsk_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << R"({"dpa":{"version":"2026-01","accepted":true}})" << 200;
        QTest::newRow("no dpa") << R"({"other":1})" << 200;
        QTest::newRow("a list") << R"([])" << 200;
        QTest::newRow("failure") << R"({"message":"FORBIDDEN"})" << 403;
    }
    void nothingToAsk() {
        QFETCH(QString, answer);
        QFETCH(int, status);
        service->onJson("GET", "/organizations/107/agreements", kwantel::json::parse(answer.toUtf8()),
                        status);
        Harness h;
        auto* card = h.put(new DpaConsentCard(*api, QStringLiteral("107")));
        WAIT_COMPARE(service->count("GET", "/organizations/107/agreements"), 1);
        QVERIFY(testing::answered(*api));
        QVERIFY(!shown(card));
        // Even the 403 gives no message, because the user did not start this request.
        QCOMPARE(h.messenger->lastText(), QString());
    }

    void readOpensTheAgreementPage() {
        service->onJson("GET", "/organizations/107/agreements",
                        {{"dpa", {{"version", "2026-01"}, {"accepted", false}}}});
        Harness h;
        auto* card = h.put(new DpaConsentCard(*api, QStringLiteral("107")));
        WAIT_VERIFY(shown(card));
        QTest::mouseClick(card->findChild<QPushButton*>("dpaRead"), Qt::LeftButton);
        QCOMPARE(testing::launcher().opened.size(), 1);
        // The address is built from the client's origin, not from the base URL of its requests.
        QCOMPARE(testing::launcher().opened.at(0).first, QUrl(kOrigin + "/verwerkersovereenkomst/"));
        QCOMPARE(testing::launcher().opened.at(0).second, kwantel::platform::UrlLauncher::Mode::inAppBrowser);
    }
};

// CardTest has no test functions of its own, so just the two classes derived from it are listed.
// The moc include must follow the classes, as Q_OBJECT is used in a .cpp here.
KWANTEL_TEST(AccountRemindersTest)
KWANTEL_TEST(DpaConsentCardTest)
#include "test_notice_cards.moc"
