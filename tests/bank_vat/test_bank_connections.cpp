// Bank connections: the overview, the consent link and its check, fetching
// and disconnecting.
#include "bank_vat/bank_connections.h"
#include "bank_vat/settings.h"
#include "bank_vat_support.h"
#include "core/bidi.h"
#include "support/build_kind.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using bvtest::dialogNamed;
using bvtest::kRoot;
using kwantel::BankConnections;
using kwantel::Json;

namespace {
// Drives the bank connections page against a scripted service and checks what it asks for, shows
// and opens. A test scripts the answers and then shows the page, which loads the overview by
// itself and, when the provider is there, the list of banks. So the answers have to be in place
// before the page is shown. Clicks then lead to requests whose paths and bodies are compared.
// Links the page opens land in a launcher shared by the whole program, which init() resets so that
// one test does not see another's links.
const QString kConnections = kRoot + QStringLiteral("/connections");

// The defaults give the ordinary case: the expected provider, live, with nothing connected yet.
// Tests pass "OTHER" to take the provider away and "SANDBOX" to change which consent links are
// accepted.
Json overview(Json connections = Json::array(), const char* provider = "ENABLE_BANKING",
              const char* env = "LIVE") {
    return Json{{"available", {{"bank", {{"providers", Json::array({provider})}, {"environment", env}}}}},
                {"connections", std::move(connections)}};
}
// Bank name and last sync are the same for every connection, so tests tell connections apart by
// id, status and kind. The fixed sync time is what listsBankConnectionsOnly() expects to read
// back.
Json connection(const char* id, const char* status, const char* kind = "BANK") {
    return Json{{"id", id},
                {"kind", kind},
                {"institution", "ING"},
                {"status", status},
                {"last_synced_at", "2026-03-01T08:00"}};
}
// Builds on the origin the page itself checks against, so the link stays acceptable if that origin
// changes. The tail is glued on right after the host, with path and slash removed first; it can
// therefore begin with a path or with a port, as ":8443/consent" does in the data of
// badLinksAreNotOpened().
QString liveLink(const QString& tail = QStringLiteral("/consent?s=1")) {
    QUrl u = kwantel::bank_vat::bankAuthOrigin();
    return u.toString(QUrl::RemovePath | QUrl::StripTrailingSlash) + tail;
}
} // namespace

// QObject has to stay the first base, as moc demands. ScreenBench brings the service, the api and
// the navigator the tests use; init() and cleanup() open and close it around each test function
// and each data row.
class BankConnectionsTest : public QObject, private testing::ScreenBench {
    Q_OBJECT

    BankConnections* openPage() {
        auto* page = new BankConnections(*api, bvtest::organization());
        nav->show(page);
        // On failure the macro leaves with a plain return, which a function returning a pointer
        // cannot do; the lambda takes that return instead. The page is then still handed back, so
        // the test runs on although it is already marked as failed.
        [&] { WAIT_VERIFY(!page->waiting()); }();
        return page;
    }

  private Q_SLOTS:
    void init() {
        openBench({900, 800});
        // The launcher outlives the tests, so links from an earlier test would spoil the counts
        // and the isEmpty() checks. Answering true means that opening a link succeeds unless a
        // test says otherwise.
        testing::launcher().opened.clear();
        testing::launcher().answer = true;
    }
    void cleanup() { closeBench(); }

    void withoutTheProviderNothingCanBeConnected() {
        // The connection is linked on purpose: with another provider on offer, even a working
        // connection can be neither fetched nor disconnected.
        service->onJson("GET", kConnections, overview(Json::array({connection("c1", "LINKED")}), "OTHER"));
        auto* page = openPage();
        // Without the provider the page does not ask for the banks at all, which is why no answer
        // is scripted for them.
        QCOMPARE(service->count("GET", kConnections + "/banks"), 0);
        QVERIFY(page->findChild<QWidget*>("unavailable")->isVisibleTo(page));
        QVERIFY(!page->findChild<QPushButton*>("sync")->isEnabled());
        QVERIFY(!page->findChild<QPushButton*>("disconnect")->isEnabled());
        QVERIFY(!page->findChild<QComboBox*>("bank")->isVisibleTo(page));
    }

    void listsBankConnectionsOnly() {
        // Four entries go in and two come out: the card connection c2 and the plain string are
        // dropped, while the expired c3 stays. An entry that is not an object must not make the
        // whole overview fail.
        service->onJson("GET", kConnections,
                        overview(Json::array({connection("c1", "LINKED"), connection("c2", "LINKED", "CARD"),
                                              "junk", connection("c3", "EXPIRED")})));
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING", "Rabobank"}}});
        auto* page = openPage();
        QCOMPARE(page->connections().size(), 2);
        QCOMPARE(page->findChild<QWidget*>("connection-c1")->findChild<QLabel*>("status")->text(),
                 QStringLiteral("Connected"));
        QCOMPARE(page->findChild<QWidget*>("connection-c3")->findChild<QLabel*>("status")->text(),
                 QStringLiteral("Consent expired"));
        QCOMPARE(page->findChild<QWidget*>("connection-c1")->findChild<QLabel*>("lastSync")->text(),
                 QStringLiteral("Last sync: 2026-03-01T08:00"));
        // A linked connection: no bank choice.
        QVERIFY(!page->findChild<QComboBox*>("bank")->isVisibleTo(page));
    }

    void connectOpensACheckedLink() {
        service->onJson("GET", kConnections, overview());
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING", "Rabobank"}}});
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", kwantel::json::utf8(liveLink())}, {"status", "PENDING"}});
        auto* page = openPage();
        // The first bank is chosen without any click, so Continue can be used straight away.
        QCOMPARE(page->chosenBank(), std::optional<QString>(QStringLiteral("ING")));
        auto* box = page->findChild<QComboBox*>("bank");
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user. The test therefore moves the box and then emits the signal itself, as picking the
        // second entry would.
        box->setCurrentIndex(1);
        Q_EMIT box->activated(1);
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        // Compared byte for byte: the bank's name is the only thing sent.
        QCOMPARE(service->requestsTo("POST", kConnections + "/bank").at(0).body,
                 QByteArray(R"({"institution":"Rabobank"})"));
        QCOMPARE(testing::launcher().opened.size(), 1);
        QCOMPARE(testing::launcher().opened.at(0).first.toString(), liveLink());
        // Each opened entry is a pair of the link and the way it was opened; the consent page
        // belongs in the in-app browser.
        QCOMPARE(testing::launcher().opened.at(0).second, kwantel::platform::UrlLauncher::Mode::inAppBrowser);
        QCOMPARE(service->count("GET", kConnections), 2); // reloaded
        QCOMPARE(page->errorText(), QString());
    }

    // A bank's name of any length shows its start in the choice, cut with
    // "…"; the whole name is what is sent.
    void aHugeBankNameIsCutInTheChoice() {
        std::string huge;
        // The piece is 31 characters long, so the loop stops after 6,452 rounds at 200,012
        // characters. The name then ends in a space, which must reach the service as well.
        while (huge.size() < 200'000)
            huge += "Bank van de Gouden Korenschoof ";
        service->onJson("GET", kConnections, overview());
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING", huge}}});
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", kwantel::json::utf8(liveLink())}, {"status", "PENDING"}});
        auto* page = openPage();
        auto* box = page->findChild<QComboBox*>("bank");
        QCOMPARE(box->itemText(0), QStringLiteral("ING"));
        const QString shown = box->itemText(1);
        // The limit covers the whole shown text, with the "…" counted in.
        QVERIFY(shown.size() <= kwantel::bidi::kOneLineMost);
        QVERIFY(shown.startsWith(QStringLiteral("Bank van de Gouden Korenschoof")));
        QVERIFY(shown.endsWith(QStringLiteral("…")));
        box->setCurrentIndex(1);
        Q_EMIT box->activated(1);
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        // The body carries all 200,012 characters. Taking the name from the box's text would send
        // the cut one, which the service could not match to a bank.
        QCOMPARE(service->requestsTo("POST", kConnections + "/bank").at(0).body,
                 kwantel::json::dump(Json{{"institution", huge}}));
    }

    // Each row spoils one thing about a link that would otherwise be opened, so a row that fails
    // points at the one check that let it through.
    void badLinksAreNotOpened_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("url");
        // Qt Test stores a plain literal in the data row as a QString, so it fits the column's
        // type. The link is good here and only the status is wrong.
        QTest::newRow("status not pending") << "LINKED" << liveLink();
        QTest::newRow("plain http") << "PENDING"
                                    << liveLink().replace(QStringLiteral("https:"), QStringLiteral("http:"));
        QTest::newRow("user info") << "PENDING"
                                   << liveLink().replace(QStringLiteral("https://"),
                                                         QStringLiteral("https://me@"));
        QTest::newRow("port 8443") << "PENDING" << liveLink(QStringLiteral(":8443/consent"));
        QTest::newRow("other host") << "PENDING"
                                    << "https://evil.example/consent";
        // The same link is opened by sandboxLinkInTheSandbox(); here the overview says LIVE, and
        // that alone makes it unacceptable. In a build whose sandbox origin is empty, the row
        // holds only the path, which has no host and is refused too.
        QTest::newRow("sandbox page outside the sandbox")
            << "PENDING"
            << kwantel::bank_vat::bankSandboxAuthOrigin().toString() + QStringLiteral("/sandbox/consent/1");
        QTest::newRow("no link") << "PENDING"
                                 << "";
    }
    void badLinksAreNotOpened() {
        // QFETCH finds its column by the variable's name and type, so both must match those in
        // badLinksAreNotOpened_data().
        QFETCH(QString, status);
        QFETCH(QString, url);
        service->onJson("GET", kConnections, overview());
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", kwantel::json::utf8(url)}, {"status", kwantel::json::utf8(status)}});
        auto* page = openPage();
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        // All rows end in the same text, whichever check refused the link. It is compared in the
        // page's state and, below, in the label the user reads.
        QCOMPARE(page->errorText(), QStringLiteral("Bad state: Invalid bank link"));
        QCOMPARE(page->findChild<QLabel*>("error")->text(), QStringLiteral("Bad state: Invalid bank link"));
        QVERIFY(testing::launcher().opened.isEmpty());
        QCOMPARE(service->count("GET", kConnections), 1); // a failed action does not reload
    }

    void sandboxLinkInTheSandbox() {
        KWANTEL_NEEDS_STAND_IN_BUILD(); // the sandbox's consent page is plain HTTP on this computer
        // The environment in the overview decides, not the link: with LIVE in its place this link
        // is refused.
        service->onJson("GET", kConnections, overview(Json::array(), "ENABLE_BANKING", "SANDBOX"));
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        const QString link =
            kwantel::bank_vat::bankSandboxAuthOrigin().toString() + QStringLiteral("/sandbox/consent/1");
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", kwantel::json::utf8(link)}, {"status", "PENDING"}});
        auto* page = openPage();
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(testing::launcher().opened.size(), 1);
    }

    // A build that is not for the stand-in takes no sandbox consent page
    // over plain HTTP, not even in the sandbox.
    void plainHttpSandboxLinkRefusedInThisBuild() {
        KWANTEL_NEEDS_OTHER_BUILD();
        // With no sandbox origin in this build there is nothing to build the link from, so it is
        // written out below.
        QVERIFY(kwantel::bank_vat::bankSandboxAuthOrigin().isEmpty());
        service->onJson("GET", kConnections, overview(Json::array(), "ENABLE_BANKING", "SANDBOX"));
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", "http://127.0.0.1:8787/sandbox/consent/1"}, {"status", "PENDING"}});
        auto* page = openPage();
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(page->errorText(), QStringLiteral("Bad state: Invalid bank link"));
        QVERIFY(testing::launcher().opened.isEmpty());
    }

    // Esc while the link is asked: the page goes, and once the answer comes
    // the bank's page does not open (nor does anything else of the page run).
    void leavingBeforeTheLinkOpensNothing() {
        service->onJson("GET", kConnections, overview());
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", kwantel::json::utf8(liveLink())}, {"status", "PENDING"}});
        auto* page = openPage();
        // Held only after the page has loaded, so that nothing but the answer with the link is
        // kept back.
        service->hold("POST", kConnections + "/bank");
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        // Esc must come while the request is under way. Without this wait the page could close
        // before the service had been asked, and the test would show nothing.
        WAIT_COMPARE(service->held("POST", kConnections + "/bank"), 1);
        // The QPointer turns null when the page is deleted, so the wait below ends only once it is
        // really gone.
        const QPointer<BankConnections> open(page);
        // No widget has the focus when the window is not active; the key then goes to the page
        // itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
        WAIT_VERIFY(!open);
        // Counted after the page has gone, so that any further load can only come from the late
        // answer.
        const int loads = service->count("GET", kConnections);
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", kConnections + "/bank"));
        // That something does not happen can only be checked once late events have had their turn;
        // right after the release the two checks below would pass too early.
        QVERIFY(testing::settle());
        QVERIFY(testing::launcher().opened.isEmpty());
        QCOMPARE(service->count("GET", kConnections), loads);
    }

    void launcherFailure() {
        service->onJson("GET", kConnections, overview());
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        service->onJson("POST", kConnections + "/bank",
                        Json{{"authUrl", kwantel::json::utf8(liveLink())}, {"status", "PENDING"}});
        // The link is good this time and passes the checks; it is the opening that fails, which
        // gives its own error text.
        testing::launcher().answer = false;
        auto* page = openPage();
        QTest::mouseClick(page->findChild<QPushButton*>("continue"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(page->errorText(), QStringLiteral("Bad state: Could not open the bank page"));
        // init() sets this too, which covers a comparison above that fails and leaves the function
        // early.
        testing::launcher().answer = true;
    }

    void pendingHidesTheChoice() {
        // A pending connection hides the choice of bank as a linked one does, and shows a hint in
        // its place.
        service->onJson("GET", kConnections, overview(Json::array({connection("c1", "PENDING")})));
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        auto* page = openPage();
        QVERIFY(!page->findChild<QComboBox*>("bank")->isVisibleTo(page));
        QVERIFY(page->findChild<QLabel*>("pendingHint")->isVisibleTo(page));
    }

    void reloadChoosesTheFirstBankWhenTheChosenOneWent() {
        service->onJson("GET", kConnections, overview());
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING", "Rabobank"}}});
        // Answers to the same request are given in the order they were scripted: this one is for
        // the reload. The last one goes on being given, which is how other tests load twice from a
        // single script.
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"bunq", "ING"}}});
        auto* page = openPage();
        // Only the signal is sent, without moving the box: the page takes the bank from the index
        // in the signal, here 1 for Rabobank.
        Q_EMIT page->findChild<QComboBox*>("bank")->activated(1);
        QCOMPARE(page->chosenBank(), std::optional<QString>(QStringLiteral("Rabobank")));
        page->reload();
        WAIT_COMPARE(service->count("GET", kConnections + "/banks"), 2);
        // The count rises when the request arrives, before the page has read the answer, so the
        // choice needs a wait of its own. Rabobank is not in the new list, and its first entry,
        // bunq, takes over.
        WAIT_COMPARE(page->chosenBank(), std::optional<QString>(QStringLiteral("bunq")));
    }

    void fetchAndDisconnect() {
        service->onJson("GET", kConnections, overview(Json::array({connection("c1", "LINKED")})));
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        service->onJson("POST", kConnections + "/c1/sync", Json::object());
        service->onJson("POST", kConnections + "/c1/disconnect", Json::object());
        auto* page = openPage();
        QTest::mouseClick(page->findChild<QPushButton*>("sync"), Qt::LeftButton);
        WAIT_VERIFY(!page->busy());
        QCOMPARE(service->count("POST", kConnections + "/c1/sync"), 1);
        // A fetch is a POST without a body; the connection is named by the path alone.
        QCOMPARE(service->requestsTo("POST", kConnections + "/c1/sync").at(0).body, QByteArray());

        // Cancel sends nothing.
        QTest::mouseClick(page->findChild<QPushButton*>("disconnect"), Qt::LeftButton);
        WAIT_VERIFY(dialogNamed("disconnectDialog"));
        dialogNamed("disconnectDialog")->reject();
        // The dialog must be gone before the next click, or the search further down could find
        // this one again.
        WAIT_VERIFY(!dialogNamed("disconnectDialog"));
        QCOMPARE(service->count("POST", kConnections + "/c1/disconnect"), 0);

        QTest::mouseClick(page->findChild<QPushButton*>("disconnect"), Qt::LeftButton);
        WAIT_VERIFY(dialogNamed("disconnectDialog"));
        QPushButton* confirm = nullptr;
        // The button is found by its text, so this test depends on the English wording. Should the
        // text change, confirm stays null and the check below fails instead of a click on nothing.
        for (auto* b : dialogNamed("disconnectDialog")->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Disconnect"))
                confirm = b;
        QVERIFY(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", kConnections + "/c1/disconnect"), 1);
    }

    // Coming back to the program reloads, also when the first load failed.
    void resumeReloadsAfterAFailedFirstLoad() {
        bool failing = true;
        // The handler looks at the flag on every request, so the test can bring the service back
        // between two loads.
        service->onHandler("GET", kConnections, [&failing](const testing::Recorded&) {
            return failing ? httpkit::Response::json(R"({"message": "DOWN"})", 503)
                           : httpkit::Response::json(QByteArray::fromStdString(
                                 overview(Json::array({connection("c1", "LINKED")})).dump()));
        });
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        auto* page = new BankConnections(*api, bvtest::organization());
        nav->show(page);
        WAIT_COMPARE(page->errorText(), QStringLiteral("Exception: Action failed (503)"));
        WAIT_VERIFY(!page->loading());
        // A failed load says nothing about the provider, so the page must not claim that it is
        // missing.
        QVERIFY(!page->findChild<QWidget*>("unavailable")->isVisibleTo(page));
        failing = false;
        const int asked = service->count("GET", kConnections);
        // Sending the signal stands in for leaving the program; Qt's own applicationState() does
        // not change with it.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(testing::settle());
        QVERIFY(testing::noRequestUnderWay(*api)); // going to the background asks nothing
        QCOMPARE(service->count("GET", kConnections), asked);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        WAIT_COMPARE(page->connections().size(), 1);
        QCOMPARE(page->connections().at(0).id, QStringLiteral("c1"));
        // At least one more load is asked for, not an exact number, since the test only needs to
        // know that coming back led to a request.
        QVERIFY(service->count("GET", kConnections) > asked);
        QCOMPARE(page->errorText(), QString());
    }

    // The "not yet available" card is not shown while a reload may still
    // say otherwise.
    void unavailableCardHidesWhileLoading() {
        service->onJson("GET", kConnections, overview(Json::array(), "OTHER"));
        // The second load is never answered, which keeps the page loading for as long as the
        // checks below need.
        service->on("GET", kConnections, testing::FakeService::silence());
        auto* page = openPage();
        auto* card = page->findChild<QWidget*>("unavailable");
        QVERIFY(card->isVisibleTo(page));
        page->reload();
        WAIT_COMPARE(service->count("GET", kConnections), 2);
        QVERIFY(page->waiting());
        QVERIFY(!card->isVisibleTo(page));
    }

    void failedLoadKeepsWhatWasShown() {
        bool failing = false;
        service->onHandler("GET", kConnections, [&failing](const testing::Recorded&) {
            return failing ? httpkit::Response::json(R"({"message": "DOWN"})", 503)
                           : httpkit::Response::json(QByteArray::fromStdString(
                                 overview(Json::array({connection("c1", "LINKED")})).dump()));
        });
        service->onJson("GET", kConnections + "/banks", Json{{"banks", {"ING"}}});
        auto* page = openPage();
        WAIT_COMPARE(page->connections().size(), 1);
        failing = true;
        page->reload();
        // The error appears only once the failed answer has been handled, so this wait makes sure
        // that the checks below look at the page after the failure.
        WAIT_VERIFY(!page->errorText().isEmpty());
        WAIT_VERIFY(!page->waiting());
        QCOMPARE(page->errorText(), QStringLiteral("Exception: Action failed (503)"));
        // Both the connection and the provider come from the first load: a failed reload adds an
        // error and clears nothing.
        QCOMPARE(page->connections().size(), 1);
        QVERIFY(page->providerAvailable());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below; without it the
// test would not link.
KWANTEL_TEST(BankConnectionsTest)
#include "test_bank_connections.moc"
