// The partners of a partnership: the cards, the shares and the dialog.
#include "account/partners.h"
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using kwantel::Json;
using kwantel::PartnersPage;

namespace {
// Ends in the organisation id that open() hands to the page, so the two must change together. GET
// loads the list here, POST adds a partner, and a PUT goes to this path plus "/" and the partner's
// id.
const QString kRoot = QStringLiteral("/organizations/102/partners");

// The partners differ in form on purpose: one id is text and the other a number, one share is a
// number and the other text. The first one's amounts fit together: 25% of 4825000 is 1206250, and
// less 1250000 withdrawn that leaves -43750. The shares add up to 2500 + 3333 = 5833 of 10000, so
// they are not complete.
Json overview() {
    return {{"partners", Json::array({{{"id", "p-1"},
                                       {"full_name", "Sanne de Zon"},
                                       {"share_bp", 2500},
                                       {"iban", "NL91ABNA0417164300"},
                                       {"profitShareCents", 1206250},
                                       {"drawingsCents", 1250000},
                                       {"leftCents", -43750}},
                                      {{"id", 7},
                                       {"full_name", "Joost de Zon"},
                                       {"share_bp", "3333.0"},
                                       {"drawingsCents", 980000}}})},
            {"sharesComplete", false},
            {"profitYearCents", "4825000"},
            {"year", 2026}};
}
} // namespace

// Each test registers the service's answers, opens the page on a fresh bench, waits for the cards
// and then compares the widgets, found by object name, and the requests the service recorded.
// Answers arrive through the event loop, so whatever depends on one is waited for and not checked
// at once.
class PartnersTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    PartnersPage* page = nullptr;

    // Hidden widgets are skipped, and a widget counts as visible only when its parents are too. So
    // this gives null until the card is really on screen, which lets WAIT_VERIFY(find(...)) double
    // as the wait for the load.
    template <typename T> T* find(const QString& name) const {
        const QList<T*> all = page->findChildren<T*>(name);
        for (T* w : all)
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Showing the page is enough to load the list, so the answer for GET must be registered before
    // this call.
    void open(bool canEdit) {
        page = new PartnersPage(*api, QStringLiteral("102"), canEdit);
        nav->show(page);
    }
    // n is the card's position from 0, not the partner's id: card 1 is the partner with id 7. A
    // missing card gives an empty list, so a comparison fails and the test does not crash.
    QStringList cardLines(int n) const {
        auto* card = find<QWidget>(QStringLiteral("partner-") + QString::number(n));
        return card ? card->findChild<QLabel*>("partnerLines")->text().split('\n') : QStringList();
    }

  private Q_SLOTS:
    // Qt runs this before every test and every data row, so no row sees the requests or widgets of
    // the one before.
    void init() {
        testing::installFakePlatform();
        openBench({700, 900});
    }
    void cleanup() { closeBench(); }

    // Shares are whole hundredths of a percent. The decimals go when both are zero (5000 gives 50)
    // and stay as a pair otherwise (3350 gives 33,50, not 33,5).
    void shareText_data() {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("5000") << Json(5000) << "50";
        QTest::newRow("3333") << Json(3333) << "33,33";
        QTest::newRow("3350") << Json(3350) << "33,50";
        QTest::newRow("absent") << Json(nullptr) << "0";
        // Text and floating numbers count as long as their value is whole.
        QTest::newRow("3333.0 as text") << Json("3333.0") << "33,33";
        QTest::newRow("3333.0 as number") << Json(3333.0) << "33,33";
        QTest::newRow("2500 as text") << Json("2500") << "25";
        // 33.5 is no whole number of hundredths, so it reads as 0 and is not rounded.
        QTest::newRow("a fraction") << Json(33.5) << "0";
        QTest::newRow("not a number") << Json("veel") << "0";
        // Below one percent the decimals are padded: 5 hundredths is 0,05 and not 0,5.
        QTest::newRow("5") << Json(5) << "0,05";
    }
    // The names and types fetched must match the columns of the data function, or Qt stops the
    // test.
    void shareText() {
        QFETCH(Json, value);
        QFETCH(QString, text);
        QCOMPARE(kwantel::partners::shareText(value), text);
    }

    void showsThePartnersAndTheProfit() {
        service->onJson("GET", kRoot, overview());
        open(true);
        // The second card is the last one, so waiting for it covers the first as well.
        WAIT_VERIFY(find<QWidget>("partner-1"));
        QCOMPARE(page->title(), QStringLiteral("Partners"));
        QCOMPARE(find<QLabel>("profitLabel")->text(), QStringLiteral("Profit 2026 so far (booked)"));
        // The profit came as the text "4825000" in cents; it is shown without a thousands
        // separator.
        QCOMPARE(find<QLabel>("profitAmount")->text(), QStringLiteral("€48250,00"));
        QVERIFY(find<QLabel>("sharesIncomplete"));
        // The minus goes before the euro sign. The account number is in the answer but not on the
        // card.
        QCOMPARE(cardLines(0), QStringList({"Share 25%", "Profit share €12062,50", "Withdrawn €12500,00",
                                            "Balance -€437,50"}));
        // Without earnings and balance: two lines; "3333.0" reads as 3333.
        QCOMPARE(cardLines(1), QStringList({"Share 33,33%", "Withdrawn €9800,00"}));
        // There because the page was opened with the right to edit.
        QVERIFY(find<QPushButton>("addPartner"));
        testing::shoot(nav.get(), QStringLiteral("partners"));
    }

    void readOnlyWithoutTheRight() {
        service->onJson("GET", kRoot, overview());
        open(false);
        // Without this wait the checks below would pass on a page that has not loaded yet.
        WAIT_VERIFY(find<QWidget>("partner-0"));
        // Searches with findChild and not find(), so a button that exists but is hidden fails too.
        QVERIFY(!page->findChild<QPushButton*>("addPartner"));
        // With the right to edit, this same click opens the dialog, as the next test shows.
        QTest::mouseClick(find<QWidget>("partner-0"), Qt::LeftButton);
        QVERIFY(!qobject_cast<QDialog*>(QApplication::activeModalWidget()));
    }

    void editingSendsTheShareAsTyped() {
        service->onJson("GET", kRoot, overview());
        // The numeric id 7 becomes the last part of the path.
        service->onJson("PUT", kRoot + "/7", {{"id", 7}});
        open(true);
        WAIT_VERIFY(find<QWidget>("partner-1"));
        QTest::mouseClick(find<QWidget>("partner-1"), Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog("partnerDialog");
        QVERIFY(dialog);
        auto* share = dialog->findChild<QLineEdit*>("partnerShare");
        // The share round trip: "3333.0" shows as 33,33 and goes back as typed.
        QCOMPARE(share->text(), QStringLiteral("33,33"));
        dialog->findChild<QPushButton*>("save")->click();
        // One GET for opening the page and one for the reload after saving.
        WAIT_COMPARE(service->count("GET", kRoot), 2);
        // This partner has no account number in the answer, so the field is empty and goes as "".
        // The share goes as text with its comma, not as 3333.
        QCOMPARE(service->requestsTo("PUT", kRoot + "/7").value(0).json,
                 Json({{"fullName", "Joost de Zon"}, {"iban", ""}, {"sharePercent", "33,33"}}));
    }

    // Two codes have a text of their own; any other code tried here falls back to the general text
    // with the HTTP status.
    void refusalsStayInTheDialog_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("iban") << QByteArray("INVALID_IBAN") << "This account number is not valid.";
        QTest::newRow("exists") << QByteArray("PARTNER_EXISTS") << "This partner is already listed.";
        QTest::newRow("other") << QByteArray("NAME_REQUIRED") << "Exception: Action failed (400)";
    }
    void refusalsStayInTheDialog() {
        QFETCH(QByteArray, code);
        QFETCH(QString, text);
        service->onJson("GET", kRoot, overview());
        service->onJson("POST", kRoot, {{"message", code.toStdString()}}, 400);
        open(true);
        WAIT_VERIFY(find<QWidget>("partner-0"));
        find<QPushButton>("addPartner")->click();
        QDialog* dialog = testing::waitForDialog("partnerDialog");
        QVERIFY(dialog);
        // The spaces around the name matter: they are trimmed in the request but stay in the
        // field, and both are checked below.
        QTest::keyClicks(dialog->findChild<QLineEdit*>("partnerName"), "  Nieuw Lid ");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("partnerIban"), "NL00");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("partnerShare"), "12,5");
        auto* save = dialog->findChild<QPushButton*>("save");
        save->click();
        // Save is off while its request runs: a second click sends nothing.
        QVERIFY(!save->isEnabled());
        save->click();
        auto* error = dialog->findChild<kwantel::MessageLine*>("partnerError");
        // The refusal arrives later, so this wait also marks the moment when Save may be used
        // again.
        WAIT_COMPARE(error->text(), text);
        QVERIFY(save->isEnabled());
        QCOMPARE(service->count("POST", kRoot), 1);
        // The account number "NL00" is sent as typed: the dialog leaves judging it to the service.
        QCOMPARE(service->requestsTo("POST", kRoot).value(0).json,
                 Json({{"fullName", "Nieuw Lid"}, {"iban", "NL00"}, {"sharePercent", "12,5"}}));
        QCOMPARE(dialog->findChild<QLineEdit*>("partnerName")->text(), QStringLiteral("  Nieuw Lid "));
        // Cancelling still reloads the list.
        dialog->reject();
        // The first load plus the one after the dialog closed, although nothing was saved.
        WAIT_COMPARE(service->count("GET", kRoot), 2);
    }

    // A share that is no percentage is refused on its field before anything
    // is sent; the dialog's fields are wide enough to read a name or an
    // account number whole.
    void shareOutsideAHundredIsRefusedOnTheField_data() {
        // One row above the range, one below it and one that is no number, each with its own
        // message.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("150") << "150"
                             << "Enter at most 100.";
        QTest::newRow("negative") << "-5"
                                  << "Enter 0 or more.";
        QTest::newRow("words") << "veel"
                               << "Enter a number such as 12,5.";
    }
    void shareOutsideAHundredIsRefusedOnTheField() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        service->onJson("GET", kRoot, overview());
        // The service would accept a request, so a share that slipped through would show in the
        // count and not as an error.
        service->onJson("POST", kRoot, {{"id", "p-9"}});
        open(true);
        WAIT_VERIFY(find<QWidget>("partner-0"));
        find<QPushButton>("addPartner")->click();
        QDialog* dialog = testing::waitForDialog("partnerDialog");
        QVERIFY(dialog);
        // The widths below mean something only once the dialog is shown and laid out.
        WAIT_VERIFY(dialog->isVisible());
        auto* name = dialog->findChild<QLineEdit*>("partnerName");
        auto* iban = dialog->findChild<QLineEdit*>("partnerIban");
        QVERIFY(name->width() >= 360);
        QVERIFY(iban->width() >= 360);
        // The name is filled in so that the share is the only thing left to refuse.
        QTest::keyClicks(name, "Nieuw Lid");
        auto* share = dialog->findChild<QLineEdit*>("partnerShare");
        QTest::keyClicks(share, typed);
        dialog->findChild<QPushButton*>("save")->click();
        // A count of 0 straight after the click could just mean that the request had not gone out
        // yet.
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kRoot), 0);
        // U+2066 and U+2069 are invisible marks that isolate the direction of an inserted text.
        // They are taken out so that the plain words can be compared.
        QCOMPARE(dialog->findChild<kwantel::MessageLine*>("partnerShareError")
                     ->text()
                     .remove(QChar(0x2066))
                     .remove(QChar(0x2069)),
                 message);
        QVERIFY(dialog->isVisible());
        testing::shoot(dialog, QStringLiteral("partner-dialog-refused"));
        // A share that reads goes as typed.
        share->clear();
        QTest::keyClicks(share, "33,5");
        dialog->findChild<QPushButton*>("save")->click();
        // One request over both attempts, so the refused one never went out.
        WAIT_COMPARE(service->count("POST", kRoot), 1);
        QCOMPARE(service->requestsTo("POST", kRoot).value(0).json.value("sharePercent", ""), "33,5");
    }

    void failedLoadKeepsTheCards() {
        service->onJson("GET", kRoot, overview());
        open(true);
        WAIT_VERIFY(find<QWidget>("partner-1"));
        // The answer succeeds but holds a text where the list should be, so the load has to fail
        // on its content.
        service->onJson("GET", kRoot, {{"partners", "none"}});
        page->reload();
        WAIT_VERIFY(!page->loading());
        // Looks through all message lines, since the failure is recognised by its beginning and
        // not by an object name.
        const auto failureShown = [this] {
            for (auto* line : page->findChildren<kwantel::MessageLine*>())
                if (line->isVisible() && line->text().startsWith("Exception: "))
                    return true;
            return false;
        };
        // The page's rebuilt content is shown by the next pass of the event loop.
        WAIT_VERIFY(failureShown());
        // Looked up again after the reload, because the page rebuilds its content.
        WAIT_VERIFY(find<QWidget>("partner-1"));
        QCOMPARE(cardLines(1).value(0), QStringLiteral("Share 33,33%"));
    }
};

// The class is declared in this .cpp file with Q_OBJECT, so the .moc file has to be included below
// it; otherwise its meta-object code is missing at link time.
KWANTEL_TEST(PartnersTest)

#include "test_partners.moc"
