// The other VAT filings: the four loads, the corrections with their chips in
// the service's order, the ICP, OSS and KOR sections and the two records.
#include "bank_vat/official_sources.h"
#include "bank_vat/vat_extra.h"
#include "bank_vat/vat_widgets.h"
#include "bank_vat_support.h"
#include "support/fake_platform.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using bvtest::dialogNamed;
using bvtest::kRoot;
using kwantel::Json;
using kwantel::VatExtraPage;

namespace {
// Common prefix of the four service paths used below. Replies are scripted, and requests counted,
// on paths built from it.
const QString kExtra = kRoot + QStringLiteral("/vat-extra");

// Takes the chips in the order findChildren returns them, so a comparison with the result also
// checks their order. The two characters removed are Unicode direction isolates (U+2066 and
// U+2069). They are invisible, and left in they would make the plain strings in the tests fail to
// match.
QStringList chips(const QWidget* parent) {
    QStringList texts;
    for (const auto* chip : parent->findChildren<kwantel::vat::CopyChip*>())
        texts.append(chip->text().remove(QChar(0x2066)).remove(QChar(0x2069)));
    return texts;
}
// The diff holds its boxes out of alphabetical order (5b, 1a, 3b) and in three shapes. 5b has a
// VAT amount alone, 1a has both amounts and its chip shows the VAT 1722, and 3b has a null VAT, so
// its chip falls back to the base 700. Changing the order or the nulls here changes the chips that
// showsTheSections expects.
Json correction() {
    return Json::parse(R"({"filingId": "f-9", "start": "2025-10-01", "end": "2025-12-31", "dueEuros": 1480,
        "diff": {"5b": {"vat": -260}, "1a": {"base": 8200, "vat": 1722}, "3b": {"base": 700, "vat": null}}})");
}
} // namespace

class VatExtraTest : public QObject, private testing::ScreenBench {
    Q_OBJECT

    void script(const QString& date, Json corrections = Json::array(), Json kor = Json()) {
        // The ICP and OSS paths end in a date while KOR and corrections have none. A test must
        // therefore pass the date that the page works out from its own "today", or these two
        // replies sit under a path the page does not ask for.
        service->onJson("GET", kExtra + "/icp/" + date,
                        Json::parse(R"({"label": "Q4 2025", "deadline": "2026-01-31", "required": true,
                            "monthlyRequired": true, "rows": [{"vatId": "DE811907980", "goodsEuros": 4200, "servicesEuros": 0}]})"));
        // The amounts vary in type on purpose for the chip checks: a whole number, a fraction of a
        // cent (12.5) and a number sent as text ("1250").
        service->onJson(
            "GET", kExtra + "/oss/" + date,
            Json::parse(R"({"label": "Q4 2025", "deadline": "2026-01-31", "yearDistanceSalesCents": 412550,
                            "thresholdCents": 1000000, "countries": [{"country": "DE", "baseCents": 5, "vatCents": 12.5},
                            {"country": "BE", "baseCents": "1250", "vatCents": 262}]})"));
        // A null kor argument selects this default: turnover above the limit, status EXCEEDED, yet
        // not active. That combination lets a test tell the status apart from taking part in the
        // scheme.
        service->onJson(
            "GET", kExtra + "/kor",
            kor.is_null() ? Json::parse(R"({"turnoverCents": 2500000, "limitCents": 2000000, "active": false,
                                                        "status": "EXCEEDED"})")
                          : kor);
        service->onJson("GET", kExtra + "/corrections", Json{{"corrections", std::move(corrections)}});
    }
    // The day is set before the page is shown, so the requests depend on the given date and not on
    // the clock of the machine. The default, 10 January 2026, leads to the paths ending in
    // 2025-12-15.
    VatExtraPage* openPage(const char* role = "OWNER", QDate today = QDate(2026, 1, 10)) {
        auto* page = new VatExtraPage(*api, bvtest::organization(role));
        page->setToday(today);
        nav->show(page);
        return page;
    }

  private Q_SLOTS:
    // Qt Test runs init before each test function and each data row, so the bench and the
    // recording clipboard are set up anew each time.
    void init() {
        openBench({900, 900});
        bvtest::installClipboard();
    }
    void cleanup() { closeBench(); }

    // The date asked for is the 15th of the last month of the quarter before today. 10 January and
    // 31 March both lie in the first quarter and give December of the year before; 1 April is the
    // first day that moves on to March. The rows cover the year change and both sides of a quarter
    // boundary.
    void asksForTheQuarterBefore_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("date");
        QTest::newRow("10 January") << QDate(2026, 1, 10) << "2025-12-15";
        QTest::newRow("31 March") << QDate(2026, 3, 31) << "2025-12-15";
        QTest::newRow("1 April") << QDate(2026, 4, 1) << "2026-03-15";
    }
    void asksForTheQuarterBefore() {
        QFETCH(QDate, today);
        QFETCH(QString, date);
        script(date);
        auto* page = openPage("OWNER", today);
        WAIT_VERIFY(page->findChild<QWidget*>("icp"));
        // The exact count catches a page that loads twice as well as one that asks for another
        // quarter.
        QCOMPARE(service->count("GET", kExtra + "/icp/" + date), 1);
        QCOMPARE(service->count("GET", kExtra + "/oss/" + date), 1);
    }

    void showsTheSections() {
        script("2025-12-15", Json::array({correction()}));
        auto* page = openPage();
        WAIT_VERIFY(page->findChild<QWidget*>("corrections"));
        QWidget* corrections = page->findChild<QWidget*>("corrections");
        QCOMPARE(corrections->findChild<QLabel*>("correctionLine")->text(),
                 QString::fromUtf8("Return 2025-10-01 → 2025-12-31 · still to pay € 1480"));
        // The service's order, not sorted.
        QCOMPARE(chips(corrections), (QStringList{"5b -260", "1a 1722", "3b 700"}));
        QVERIFY(corrections->findChild<QPushButton*>("taxPortal"));

        QWidget* icp = page->findChild<QWidget*>("icp");
        QCOMPARE(icp->findChild<QLabel*>("sectionTitle")->text(), QStringLiteral("ICP Q4 2025"));
        QVERIFY(icp->findChild<QWidget*>("monthlyNote"));
        QVERIFY(!icp->findChild<QLabel*>("nothingToReport"));
        // A zero amount still gets its chip: servicesEuros 0 appears as "Services 0" and is not
        // dropped.
        QCOMPARE(chips(icp), (QStringList{"VAT no. DE811907980", "Goods 4200", "Services 0"}));

        QWidget* oss = page->findChild<QWidget*>("oss");
        // 412550 cents reads as 4.125,50 here, with a point for thousands and a decimal comma. The
        // chips below use a decimal point and no currency sign, as in 12.50.
        QCOMPARE(oss->findChild<QLabel*>("ossYear")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QString::fromUtf8("This year: € 4.125,50 / € 10.000,00"));
        // Traced from the script: 5 cents gives 0.05, the text "1250" gives 12.50 and 262 gives
        // 2.62. The fractional 12.5 is not accepted as a number of cents and shows as 0.00.
        QCOMPARE(chips(oss), (QStringList{"DE sales 0.05", "VAT 0.00", "BE sales 12.50", "VAT 2.62"}));

        QWidget* kor = page->findChild<QWidget*>("kor");
        // The bar counts in thousandths of the limit and stops at full: 2500000 of 2000000 would
        // be 1250, but 1000 is shown.
        QCOMPARE(kor->findChild<QProgressBar*>("korBar")->value(), 1000);
        QCOMPARE(kor->findChild<QLabel*>("korState")->text(), QStringLiteral("No KOR"));
        QVERIFY(!kor->findChild<QLabel*>("exceeded")); // exceeded without an active KOR
        QVERIFY(kor->findChild<QPushButton*>("recordKor"));
        // Where to register: the official-source card for the KOR, without an upload.
        auto* guide = kor->findChild<kwantel::OfficialSourceGuide*>();
        // QVERIFY leaves the test function when it fails, so the calls on guide below are not
        // reached with a null pointer.
        QVERIFY(guide);
        QCOMPARE(guide->code(), QStringLiteral("KOR"));
        QCOMPARE(guide->findChild<QLabel*>("sourceTitle")->text(), QStringLiteral("Register for the KOR"));
        QVERIFY(guide->findChild<QPushButton*>("sourceLink"));
        QVERIFY(!guide->findChild<QPushButton*>("sourceUpload"));

        // A chip copies the value alone.
        auto* chip = icp->findChildren<kwantel::vat::CopyChip*>().at(0);
        QTest::mouseClick(chip, Qt::LeftButton);
        // The cast relies on init having installed a RecordingClipboard in the platform registry;
        // with another clipboard type there it would be undefined behaviour.
        QCOMPARE(static_cast<bvtest::RecordingClipboard&>(kwantel::platform::registry().clipboard()).copied,
                 QStringList{"DE811907980"});
    }

    // Scripts its own replies instead of calling script(), because it needs sparse ones: no ICP
    // duty, no OSS countries, and a KOR reply without turnover or limit.
    void nothingToReportAndNoCorrections() {
        service->onJson("GET", kExtra + "/icp/2025-12-15",
                        Json::parse(R"({"label": "Q4", "deadline": "x", "required": false, "rows": []})"));
        service->onJson("GET", kExtra + "/oss/2025-12-15", Json::parse(R"({"countries": []})"));
        service->onJson("GET", kExtra + "/kor", Json::parse(R"({"active": true, "status": "EXCEEDED"})"));
        service->onJson("GET", kExtra + "/corrections", Json{{"corrections", Json::array()}});
        auto* page = openPage();
        WAIT_VERIFY(page->findChild<QWidget*>("icp"));
        QVERIFY(!page->findChild<QWidget*>("corrections"));
        QVERIFY(page->findChild<QWidget*>("icp")->findChild<QLabel*>("nothingToReport"));
        QVERIFY(!page->findChild<QWidget*>("icp")->findChild<QPushButton*>("taxPortal"));
        QVERIFY(!page->findChild<QWidget*>("oss")->findChild<QPushButton*>("taxPortal"));
        QWidget* kor = page->findChild<QWidget*>("kor");
        // The warning needs both the EXCEEDED status and an active KOR. showsTheSections uses the
        // same status with active false and expects no warning.
        QVERIFY(kor->findChild<QLabel*>("exceeded"));
        QCOMPARE(kor->findChild<QLabel*>("korState")->text(), QStringLiteral("KOR active"));
        QVERIFY(!kor->findChild<QPushButton*>("recordKor"));
        QVERIFY(!kor->findChild<kwantel::OfficialSourceGuide*>()); // already under the KOR
        // A missing limit counts as one cent: no turnover, an empty bar.
        QCOMPARE(kor->findChild<QProgressBar*>("korBar")->value(), 0);
    }

    void correctionSentPostsOnce() {
        script("2025-12-15", Json::array({correction()}));
        service->onJson("POST", kExtra + "/corrections", Json::object());
        auto* page = openPage();
        WAIT_VERIFY(page->findChild<QWidget*>("corrections"));
        // The first load has already taken the filled list, so the load that follows the post gets
        // this empty one and the section disappears.
        service->onJson("GET", kExtra + "/corrections", Json{{"corrections", Json::array()}});
        auto* button = page->findChild<QPushButton*>("correctionSent");
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked right after the click, with no wait in between: the button has to go off within
        // the click itself, before the service answers. The second click then lands on a disabled
        // button and must not send anything.
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // The section vanishes only after the post and the fresh load, so by the time the posts
        // are counted the whole round has finished.
        WAIT_VERIFY(!page->findChild<QWidget*>("corrections"));
        QCOMPARE(service->count("POST", kExtra + "/corrections"), 1);
        QCOMPARE(service->requestsTo("POST", kExtra + "/corrections").at(0).body,
                 QByteArray(R"({"filingId":"f-9","method":"SUPPLETIE"})"));
    }

    // The two actions are withheld in different ways. The correction button stays visible but
    // disabled, while the KOR button and its guide card are not created at all.
    void notOwnerCannotRecord() {
        script("2025-12-15", Json::array({correction()}));
        auto* page = openPage("MANAGER");
        WAIT_VERIFY(page->findChild<QWidget*>("corrections"));
        QVERIFY(!page->findChild<QPushButton*>("correctionSent")->isEnabled());
        QVERIFY(!page->findChild<QPushButton*>("recordKor"));
        QVERIFY(!page->findChild<kwantel::OfficialSourceGuide*>());
    }

    void recordsTheKor() {
        // 20 December 2026 lies in the fourth quarter, so the quarter before ends in September.
        script("2026-09-15");
        service->onJson("POST", kExtra + "/kor", Json::object());
        auto* page = openPage("OWNER", QDate(2026, 12, 20));
        WAIT_VERIFY(page->findChild<QPushButton*>("recordKor"));
        QTest::mouseClick(page->findChild<QPushButton*>("recordKor"), Qt::LeftButton);
        WAIT_VERIFY(dialogNamed("korDialog"));
        QDialog* dialog = dialogNamed("korDialog");
        auto* start = dialog->findChild<QComboBox*>("korStart");
        // The list offers the first day of six months in a row, starting with the current one.
        // From December it runs over the year end to May 2027, and the second entry is
        // preselected, not the first.
        QCOMPARE(start->count(), 6);
        QCOMPARE(start->itemText(0), QStringLiteral("From 2026-12-01"));
        QCOMPARE(start->itemText(5), QStringLiteral("From 2027-05-01"));
        QCOMPARE(start->currentText(), QStringLiteral("From 2027-01-01"));
        // The blanks around the reference are typed on purpose; the body checked below must hold
        // it trimmed.
        QTest::keyClicks(dialog->findChild<QLineEdit*>("korReference"), "  KOR-123 ");
        auto* save = dialog->findChild<QPushButton*>("save");
        QTest::mouseClick(save, Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", kExtra + "/kor"), 1);
        QCOMPARE(service->requestsTo("POST", kExtra + "/kor").at(0).body,
                 QByteArray(R"({"startsOn":"2027-01-01","reference":"KOR-123"})"));
        // One request came from opening the page; the second shows that the KOR is loaded again
        // after saving.
        WAIT_COMPARE(service->count("GET", kExtra + "/kor"), 2);
    }

    void cancelRecordsNothing() {
        script("2025-12-15");
        auto* page = openPage();
        WAIT_VERIFY(page->findChild<QPushButton*>("recordKor"));
        QTest::mouseClick(page->findChild<QPushButton*>("recordKor"), Qt::LeftButton);
        WAIT_VERIFY(dialogNamed("korDialog"));
        dialogNamed("korDialog")->reject();
        // The button is looked up afresh on each try, and the first half of the condition guards
        // the second against a null pointer. Waiting for it to be enabled again lets the cancelled
        // dialog finish before the posts are counted.
        WAIT_VERIFY(page->findChild<QPushButton*>("recordKor") &&
                    page->findChild<QPushButton*>("recordKor")->isEnabled());
        QCOMPARE(service->count("POST", kExtra + "/kor"), 0);
    }

    void failedFirstLoadThenRefresh() {
        // Scripted ahead of the good reply that script() adds for the same path. Replies to one
        // path are taken in the order they were added, so the first load gets the 503 and the
        // reload succeeds.
        service->onJson("GET", kExtra + "/icp/2025-12-15", Json{{"message", "DOWN"}}, 503);
        script("2025-12-15");
        service->onJson("GET", kExtra + "/oss/2025-12-15", Json::object());
        auto* page = openPage();
        WAIT_VERIFY(page->errorText().has_value());
        // The error shows the status code; the "DOWN" text from the reply body does not appear in
        // it.
        QCOMPARE(*page->errorText(), QStringLiteral("Exception: Action failed (503)"));
        QVERIFY(!page->findChild<QWidget*>("icp"));
        QVERIFY(!page->findChild<QWidget*>("kor")); // nothing of a failed load is shown
        page->reload();
        WAIT_VERIFY(page->findChild<QWidget*>("icp"));
        QVERIFY(!page->errorText().has_value());
        QVERIFY(page->findChild<QWidget*>("kor"));
    }
};

// The test class is defined in this .cpp file, so its moc output has to be included after the
// class, at the end.
KWANTEL_TEST(VatExtraTest)
#include "test_vat_extra.moc"
