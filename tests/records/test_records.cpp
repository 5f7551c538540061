// The business records overview: what each section lists, the nine loads
// that run at once (one failing, an older refresh answering late, a screen
// closed meanwhile), what each role is offered, and the recording of a
// filed VAT return, also against the stand-in, where it closes the period.
#include "account/partners.h"
#include "core/api.h"
#include "core/card_list.h"
#include "core/errors.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/style.h"
#include "core/widgets.h"
#include "records/business_records.h"
#include "records/records_section.h"
#include "records/records_view.h"
#include "records_support.h"
#include "support/fake_platform.h"
#include "support/local_stand_in.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using kwantel::BusinessRecords;
using kwantel::Json;
namespace rv = kwantel::records;
using rectest::kRoot;

namespace {

// Removes the invisible direction isolates U+2066 to U+2069. They keep inserted values in order
// within right-to-left text, but they would make a label differ from the plain literal it is
// compared with.
QString plainText(QString s) {
    for (const QChar c : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        s.remove(c);
    return s;
}

// The requests the client sends to one host at a time.
constexpr int kRecordsConnections = 6;

QStringList titles(const QList<rv::Row>& rows) {
    QStringList out;
    for (const rv::Row& r : rows)
        out.append(r.title);
    return out;
}

} // namespace

// ---- what the sections list --------------------------------------------------------------

class RecordsViewTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The expected texts below are English. The language is one setting for the whole process, so
    // cleanup() puts Dutch back for whatever test class runs next.
    void init() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en); }
    void cleanup() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl); }

    // The result is the day before the given start, whether or not that start opens a quarter:
    // 2024-03-01 gives the leap day. The clock-change rows guard against subtracting 24 hours from
    // local midnight: from 2024-04-01 00:00 that lands on 30 March at 23:00, because 31 March
    // lasted 23 hours.
    void previousQuarterDay_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("day");
        QTest::newRow("spring, a 23-hour day") << "2024-04-01"
                                               << "2024-03-31";
        QTest::newRow("new year") << "2025-01-01"
                                  << "2024-12-31";
        QTest::newRow("leap day") << "2024-03-01"
                                  << "2024-02-29";
        QTest::newRow("autumn, a 25-hour day") << "2024-10-28"
                                               << "2024-10-27";
        // From here on the input is refused: dates that do not exist, a month without its leading
        // zero, a date with a time behind it and digits other than 0 to 9. An empty day stands for
        // "no date".
        QTest::newRow("no such month") << "2024-13-01"
                                       << "";
        QTest::newRow("no such day") << "2023-02-29"
                                     << "";
        QTest::newRow("short form") << "2024-4-1"
                                    << "";
        QTest::newRow("with a time") << "2024-04-01T00:00:00"
                                     << "";
        QTest::newRow("text") << "Q2 2024"
                              << "";
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢٤-٠٤-٠١") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void previousQuarterDay() {
        QFETCH(QString, start);
        QFETCH(QString, day);
        // A missing result becomes an empty string, so the refused rows can share this one
        // comparison with the valid ones.
        QCOMPARE(rv::previousQuarterDay(start).value_or(QString()), day);
    }

    void bankRows_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("amount");
        // Only the last four characters of the account are shown: an IBAN ending in 4300 becomes
        // "•••• 4300". The minus sign of -2500 cents goes before the euro sign.
        QTest::newRow("account shown") << R"({"counterparty":"KPN","booking_date":"2026-12-01",
            "own_iban":"NL91ABNA0417164300","amount_cents":-2500})"
                                       << "KPN" << QString::fromUtf8("2026-12-01 · •••• 4300") << "-€25,00";
        // With three characters there is no group of four to show, so the account is left out
        // together with its separator. Without a counterparty the description becomes the title.
        QTest::newRow("short account")
            << R"({"description":"Rent","booking_date":"2026-12-02","own_iban":"NL9",
            "amount_cents":100})"
            << "Rent"
            << "2026-12-02"
            << "€1,00";
        // 23:30 at offset -02:00 is 01:30 UTC on 4 March, which is 02:30 Dutch winter time. The
        // row must therefore show the 4th, although the text says the 3rd.
        QTest::newRow("a time with an offset, in Dutch time")
            << R"({"counterparty":"KPN","booking_date":"2026-03-03T23:30:00-02:00","amount_cents":1})"
            << "KPN"
            << "2026-03-04" << QString::fromUtf8("€0,01");
        // Without an offset there is nothing to convert, so the date stays as written. The line
        // has no amount either, and that shows as a dash, not as zero.
        QTest::newRow("a time without an offset")
            << R"({"counterparty":"KPN","booking_date":"2026-03-03T23:30:00"})"
            << "KPN"
            << "2026-03-03" << QString::fromUtf8("—");
        QTest::newRow("nothing") << R"({"amount_cents":"x"})" << QString::fromUtf8("—") << ""
                                 << QString::fromUtf8("—");
        // Four characters are just enough for the account to be shown. The date is missing here,
        // and the separator stays in front of the account.
        QTest::newRow("account only") << R"({"counterparty":"A","own_iban":"1234"})"
                                      << "A" << QString::fromUtf8(" · •••• 1234") << QString::fromUtf8("—");
    }
    void bankRows() {
        QFETCH(QString, line);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, amount);
        const QList<rv::Row> rows = rv::bankRows(Json::array({Json::parse(line.toStdString())}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].title, title);
        QCOMPARE(rows[0].subtitle, subtitle);
        QCOMPARE(rows[0].trailing, amount);
    }

    // The title and the rows count differently: the title covers the whole answer, the list stops
    // at 20 rows. A large business thus sees how much is open without the page building a row for
    // each entry.
    void listsAreCappedButCountedWhole() {
        const Json lines = rectest::bankEntries(25);
        QCOMPARE(rv::titleCount("bank", lines), 25);
        QCOMPARE(rv::bankRows(lines).size(), 20);
        Json mixed = Json::array({1, "x", Json{{"counterparty", "A"}}});
        // Entries that are not objects do not count, so of the number, the text and the object one
        // remains. An answer that is an object where a list is expected counts as 0.
        QCOMPARE(rv::titleCount("bank", mixed), 1);
        QCOMPARE(rv::titleCount("bank", Json{{"items", 1}}), 0);
        // The archive is counted by its items. Its counts field would give 3 + 0 + 1 = 4 here, so
        // a 7 proves which of the two was used.
        QCOMPARE(rv::titleCount("archive", rectest::archive(7)), 7);
    }

    // The amount of a day is the sum of its two gross fields. Text that spells a whole number
    // takes part, so "1250" gives €12,50. The fraction 12.5 and the text "abc" are each left out,
    // and the second day ends at €0,00.
    void salesDayAddsSpelledAmounts() {
        const auto rows = rv::salesRows(Json::parse(
            R"([{"sales_date":"2026-12-01","source":"POS","status":"BOOKED","gross_9_cents":"1250"},
                {"gross_9_cents":12.5,"gross_21_cents":"abc","status":"OPEN"}])"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].subtitle, QString::fromUtf8("POS · BOOKED"));
        QCOMPARE(rows[0].trailing, QString::fromUtf8("€12,50"));
        QCOMPARE(rows[1].title, QString::fromUtf8("—"));
        // The source is missing, yet the separator stays, so the subtitle begins with a blank.
        QCOMPARE(rows[1].subtitle, QString::fromUtf8(" · OPEN"));
        QCOMPARE(rows[1].trailing, QString::fromUtf8("€0,00"));
    }

    // The section key decides three things: which field names the party, which one holds the
    // number and what the subtitle says. A supplier's refund is money coming in, so it reads
    // "Still to collect" like a customer's invoice, while a customer's refund is still to be paid
    // out.
    void openItemsNameBothSides_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("supplier invoice") << "supplierInvoices"
                                          << R"({"supplier":"Makro","invoice_number":"F-1",
            "remaining_cents":1000})" << QString::fromUtf8("Makro · F-1")
                                          << "Still to pay";
        QTest::newRow("customer invoice") << "customerInvoices"
                                          << R"({"customer":"Zon","invoice_number":"2026-1"})"
                                          << QString::fromUtf8("Zon · 2026-1") << "Still to collect";
        QTest::newRow("supplier refund") << "supplierRefunds"
                                         << R"({"supplier":"KPN","credit_number":"CN-1"})"
                                         << QString::fromUtf8("KPN · CN-1") << "Still to collect";
        // Refunds are numbered by credit_number; an invoice_number in such an item is not used
        // instead. Both the null customer and the absent number become dashes.
        QTest::newRow("customer refund, nothing named") << "customerRefunds"
                                                        << R"({"customer":null,"invoice_number":"wrong key"})"
                                                        << QString::fromUtf8("— · —") << "Still to refund";
    }
    void openItemsNameBothSides() {
        QFETCH(QString, key);
        QFETCH(QString, item);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // openItemRows() takes a list, so the single item is wrapped in an array. One item has to
        // give exactly one row.
        const auto rows = rv::openItemRows(key, Json::array({Json::parse(item.toStdString())}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].title, title);
        QCOMPARE(rows[0].subtitle, subtitle);
    }

    void documentGroupsAndLatest() {
        // Four kinds of count: a number, a zero, a number spelled as text and null. The zero and
        // the null give no row, while "2" counts as a number, so two group rows are left.
        Json answer =
            rectest::archive(7, Json{{"PURCHASES", 3}, {"RECEIPTS", 0}, {"OTHER", "2"}, {"SALES", nullptr}});
        // The first two documents each lose a field, to show that a gap leaves no dash here:
        // without an amount the trailing text is empty, and without a subtitle the date stands
        // alone, with no separator.
        answer["items"][0].erase("amountCents");
        answer["items"][1].erase("subtitle");
        const auto rows = rv::documentRows(answer);
        // The list has three parts: the groups, the heading "Latest" and then five of the seven
        // documents. That puts the first document at row 3, after two groups and the heading, and
        // the indexes below rely on it.
        QCOMPARE(titles(rows), QStringList({"Purchase invoices", "Other", "Latest", "Invoice 0", "Invoice 1",
                                            "Invoice 2", "Invoice 3", "Invoice 4"}));
        QCOMPARE(rows[0].trailing, QStringLiteral("3"));
        // A group row carries the code from the answer next to its translated title, so opening
        // the archive on that group need not depend on the language.
        QCOMPARE(rows[0].group, QStringLiteral("PURCHASES"));
        QCOMPARE(rows[3].trailing, QString());
        QCOMPARE(rows[3].subtitle, QString::fromUtf8("Makro · 2026-11-10"));
        QCOMPARE(rows[4].subtitle, QStringLiteral("2026-11-11"));
        QVERIFY(rows[3].kind == rv::Row::Kind::document);
        // The row keeps the document's own JSON, so the path needed to open it is at hand without
        // going back to the answer.
        QCOMPARE(QString::fromStdString(rows[3].document["path"].get<std::string>()),
                 QStringLiteral("/documents/0"));

        // Groups only: no "Latest"; nothing at all: no rows.
        QCOMPARE(titles(rv::documentRows(rectest::archive(0))), QStringList({"Purchase invoices", "Sales"}));
        // Whether there are documents is decided by the items, not by the counts: this answer
        // still counts 3 purchases and 1 sale. With both empty, no heading is left behind either.
        QVERIFY(!rv::hasDocuments(rectest::archive(0)));
        QVERIFY(rv::documentRows(rectest::archive(0, Json::object())).isEmpty());
    }

    // The reasons come out in an order of their own and not in that of the lines:
    // MIXED_ACCOUNT_IDENTITIES is met first but listed second. Repeats collapse into one, and a
    // code the client does not know, like a line without a code, adds nothing.
    void blockWarningsInFixedOrder() {
        const Json lines = Json::parse(R"([{"bookingBlockReason":"MIXED_ACCOUNT_IDENTITIES"},
            {"bookingBlockReason":"MULTIPLE_ACCOUNTS"},{"bookingBlockReason":"MIXED_ACCOUNT_IDENTITIES"},
            {"bookingBlockReason":"SOMETHING_NEW"},{}])");
        QCOMPARE(rv::blockReasons(lines), QStringList({"MULTIPLE_ACCOUNTS", "MIXED_ACCOUNT_IDENTITIES"}));
    }

    // An array is not a result, so it gives no rows at all. An object always gives the three rows
    // here, also when a figure is absent: the missing expenses show as a dash, so that nobody
    // reads them as zero.
    void resultOnlyForAnObject() {
        QCOMPARE(rv::resultRows(Json::array()).size(), 0);
        const auto rows = rv::resultRows(Json{{"revenue", 100}, {"profit", 1.5}});
        QCOMPARE(titles(rows), QStringList({"Revenue", "Expenses", "Result"}));
        QCOMPARE(rows[0].trailing, QString::fromUtf8("€1,00"));
        QCOMPARE(rows[1].trailing, QString::fromUtf8("—"));
        QCOMPARE(rows[2].subtitle, QStringLiteral("Not an amount safe to withdraw"));
    }
};
KWANTEL_TEST(RecordsViewTest)

// ---- the screen ---------------------------------------------------------------------------

class RecordsScreenTest : public QObject, private testing::ScreenBench {
    Q_OBJECT
    kwantel::Messenger* messenger = nullptr;
    // The navigator destroys a page once it is left, so the pointer has to notice that. It turns
    // null with the page, and aClosedScreenIsLeftAlone() waits for exactly that.
    QPointer<BusinessRecords> page;

    // Returns without waiting for any answer, which the tests with held requests need. The page
    // starts its first refresh by itself, so answers and holds have to be set up before this call.
    BusinessRecords* open(Json organization = rectest::organization()) {
        page = new BusinessRecords(*api, std::move(organization));
        nav->show(page);
        return page;
    }
    // Opens the page and waits until its first refresh has ended.
    BusinessRecords* openLoaded(Json organization = rectest::organization()) {
        open(std::move(organization));
        // Waiting for loading() to be false is not enough, since that could also hold before the
        // refresh has begun. A received VAT request proves that it did begin. On a timeout the
        // result is null, which is why callers wrap the call in QVERIFY.
        if (!testing::waitFor([this] { return service->count("GET", rectest::route("vat")) > 0; }) ||
            !testing::waitFor([this] { return !page->loading() && testing::noRequestUnderWay(*api); }))
            return nullptr;
        return page;
    }
    rv::RecordsSection* section(const char* key) { return page->section(QString::fromLatin1(key)); }
    QPushButton* button(const char* name) {
        return testing::child<QPushButton>(page, QString::fromLatin1(name));
    }
    // Follows from the default start in vatReturn(): the day before 2026-10-01 is 2026-09-30. A
    // test that scripts another start for the current quarter cannot use this path.
    QString previousDay() { return kRoot + "/vat/2026-09-30"; }
    // Clicks "I filed the previous return" and waits for the dialog.
    QDialog* startRecording() {
        // Sections start closed, so the button is not visible until this one is opened. The page
        // looks up the previous return before it shows the dialog; the test must have scripted
        // previousDay() by now.
        section("vat")->setExpanded(true);
        QTest::mouseClick(button("filedPrevious"), Qt::LeftButton);
        return testing::waitForDialog("vatFilingDialog");
    }
    // Types the reference as key events, so the field reacts as it does to a user, and sets the
    // tick directly. The dialog is left open: pressing "record" or closing it is up to the test.
    void fill(QDialog* dialog, const QString& reference, bool tick) {
        auto* field = dialog->findChild<QLineEdit*>("reference");
        field->clear();
        QTest::keyClicks(field, reference);
        dialog->findChild<QCheckBox*>("submittedTick")->setChecked(tick);
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 1400});
        // The messenger is a child of the navigator, so it can only be made after openBench() and
        // is deleted along with it. Tests read lastText() from it to see what the user was told.
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() {
        // A failed check returns from its test at once and can leave the modal dialog open.
        // Closing it here keeps it from blocking the input of the next test.
        if (auto* d = QApplication::activeModalWidget())
            d->close();
        closeBench();
    }

    // The shell's records section and the home screen's "View my records".
    void theRegistryBuildsTheOverview() {
        // Goes through the feature registry and not through the constructor, so a lost
        // registration or a wrong page type shows up here. The context holds what the shell would
        // pass: the client, the id and the organization.
        const kwantel::Feature* feature = kwantel::features::find("records");
        QVERIFY(feature);
        kwantel::FeatureContext context;
        context.api = api.get();
        context.organizationId = "7";
        context.organization = Json{{"name", "Zon"}, {"role", "OWNER"}};
        // The test owns the page until it is shown, so a failed check in between still frees it.
        // release() then hands it to the navigator; without that, both would delete it.
        std::unique_ptr<kwantel::Page> built(kwantel::features::build(*feature, context));
        auto* records = qobject_cast<BusinessRecords*>(built.get());
        QVERIFY(records);
        QCOMPARE(records->title(), QStringLiteral("My records"));
        rectest::scriptAll(*service);
        nav->show(built.release());
        WAIT_COMPARE(service->count("GET", kRoot + "/archive"), 1);
    }

    void nineLoadsAtOnceOneFailing() {
        // The customer invoices are left out of the common script because this test gives them a
        // 500 of their own. The hold must be in place before the page opens, or the first answers
        // would slip through.
        rectest::scriptAll(*service, rectest::vatReturn(), {"customerInvoices"});
        service->onJson("GET", rectest::route("customerInvoices"), Json{{"message", "INTERNAL"}}, 500);
        service->hold();
        open();
        // All start at once: as many as the client sends to one host at a
        // time are under way together, and nothing shows before all answered.
        WAIT_COMPARE(service->held(), kRecordsConnections);
        // Nine loads share six connections, so three of them are still queued in the client at
        // this point, and the page has to count as loading.
        QVERIFY(page->loading());
        QVERIFY(testing::releaseAndRead(*service, *api));
        // After the release the three queued loads go out as well, which makes nine in all: one
        // for each section and none repeated, not even the failing one.
        QCOMPARE(int(service->requests().size()), 9);
        const QString today = kwantel::main::amsterdamToday();
        const auto pnl = service->requestsTo("GET", rectest::route("pnl"));
        QCOMPARE(pnl.size(), 1);
        // route() gives a path without its query, so the script would answer a wrong period just
        // as well. The query is therefore checked here: the result runs over the year of today's
        // Dutch date, and the bank entries are limited to the open ones.
        QCOMPARE(pnl[0].query.queryItemValue("period"), QStringLiteral("year"));
        QCOMPARE(pnl[0].query.queryItemValue("date"), today);
        QCOMPARE(service->requestsTo("GET", rectest::route("bank"))[0].query.queryItemValue("status"),
                 QStringLiteral("OPEN"));
        WAIT_VERIFY(!page->loading());
        QVERIFY(!page->loadingBar()->isVisible());

        // One failed load costs its own section and no other. Its title falls back to 0 and a text
        // takes the place of the list, while the sections checked below show their data.
        QCOMPARE(page->failures().size(), size_t(1));
        QCOMPARE(section("customerInvoices")->title(), QStringLiteral("Customer invoices due (0)"));
        section("customerInvoices")->setExpanded(true);
        QCOMPARE(section("customerInvoices")->stateText(),
                 QStringLiteral("Could not load these records. Refresh to retry."));
        QVERIFY(!section("customerInvoices")->list()->isVisible());
        // The others show their data.
        QCOMPARE(section("archive")->title(), QStringLiteral("Documents (2)"));
        QCOMPARE(section("sales")->title(), QStringLiteral("Sales days (1)"));
        QCOMPARE(section("bank")->title(), QStringLiteral("Open bank entries (2)"));
        QCOMPARE(section("supplierInvoices")->title(), QStringLiteral("Supplier invoices due (2)"));
        QCOMPARE(section("pnl")->title(), QStringLiteral("Result this year"));
        // 1000 cents as a number plus "250" as text make €12,50, so the mixed forms also survive
        // the way from the service to the row.
        QCOMPARE(section("sales")->list()->rows()[0].trailing, QString::fromUtf8("€12,50"));
        // Sections start closed.
        QVERIFY(!section("sales")->list()->isVisible());
        section("sales")->setExpanded(true);
        QVERIFY(section("sales")->list()->isVisible());
    }

    // A refresh after a failure: the failure goes, the data come back, and
    // a section that fails now loses the data it had.
    void aFailureReplacesOldData() {
        rectest::scriptAll(*service);
        QVERIFY(openLoaded());
        QCOMPARE(section("bank")->title(), QStringLiteral("Open bank entries (2)"));
        // The first refresh has already used the good answer; from here on the bank route fails.
        // Only this section changes, which isolates the effect of the second refresh.
        service->onJson("GET", rectest::route("bank"), Json{{"message", "DOWN"}}, 503);
        // runTask() waits until the refresh has ended, so the checks below see its final state and
        // not a step on the way.
        QVERIFY(testing::runTask(page->reload()));
        QCOMPARE(section("bank")->title(), QStringLiteral("Open bank entries (0)"));
        // The old entries are gone from the stored answer too, not just from the title. Otherwise,
        // code that reads answer() would go on working with entries the user no longer sees.
        QVERIFY(page->answer("bank").is_null());
        QVERIFY(!button("bookBankEntries")->isVisibleTo(page));
    }

    void overlappingRefreshesKeepTheNewest() {
        rectest::scriptAll(*service, rectest::vatReturn(), {"archive"});
        // The first refresh's documents answer late; the second's at once.
        service->onJson("GET", rectest::route("archive"), rectest::archive(1));
        // The route gives its answers in the order they were scripted: 1 document to the first
        // refresh, 4 to the second. The different numbers show which refresh filled the section.
        service->onJson("GET", rectest::route("archive"), rectest::archive(4));
        // The limit of 1 catches the first refresh's request and lets the second one through. With
        // an open-ended hold both would wait, and the newer refresh could not overtake the older.
        service->hold("GET", rectest::route("archive"), 1);
        open();
        WAIT_COMPARE(service->held(), 1);
        // Not awaited, because the older refresh must still be waiting while this one runs.
        page->reload();
        // The newest refresh ends the loading state although the older one still waits.
        WAIT_VERIFY(!page->loading());
        QVERIFY(!page->loadingBar()->isVisible());
        QCOMPARE(section("archive")->title(), QStringLiteral("Documents (4)"));
        // The older request is still held, which proves that the loading state ended without it.
        QCOMPARE(service->held(), 1);
        // The older answer arrives and changes nothing.
        QVERIFY(testing::releaseAndRead(*service, *api));
        // Gives the late answer time to be handled. Without this the checks below could pass
        // simply because it had not reached the page yet.
        QVERIFY(testing::settle());
        QCOMPARE(section("archive")->title(), QStringLiteral("Documents (4)"));
        QCOMPARE(rv::titleCount("archive", page->answer("archive")), 4);
        QVERIFY(!page->loading());
    }

    // The page is destroyed while its loads are still waiting. Their answers then arrive for a
    // page that no longer exists, and whatever continues after a load must not touch it. Nothing
    // is compared at the end: the test passes if the process gets through the last two steps.
    void aClosedScreenIsLeftAlone() {
        rectest::scriptAll(*service);
        service->hold();
        open();
        WAIT_COMPARE(service->held(), kRecordsConnections);
        QVERIFY(nav->back());
        WAIT_VERIFY(page.isNull());
        QVERIFY(testing::releaseAndRead(*service, *api));
        QVERIFY(testing::settle());
    }

    // The legal form decides about the partners card: VOF, MAATSCHAP and CV have it, EENMANSZAAK
    // and OTHER do not. The role decides about the buttons: filing is for the owner, the accuracy
    // button for owner and manager.
    void whatEachRoleIsOffered_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("partners");
        QTest::addColumn<bool>("filing");
        QTest::addColumn<bool>("accuracy");
        QTest::newRow("owner, sole trader") << "OWNER"
                                            << "EENMANSZAAK" << false << true << true;
        QTest::newRow("owner, partnership") << "OWNER"
                                            << "VOF" << true << true << true;
        QTest::newRow("manager, partnership") << "MANAGER"
                                              << "MAATSCHAP" << true << false << true;
        QTest::newRow("reviewer") << "REVIEWER"
                                  << "CV" << true << false << false;
        QTest::newRow("data entry") << "DATA_ENTRY"
                                    << "OTHER" << false << false << false;
    }
    void whatEachRoleIsOffered() {
        QFETCH(QString, role);
        QFETCH(QString, form);
        QFETCH(bool, partners);
        QFETCH(bool, filing);
        QFETCH(bool, accuracy);
        rectest::scriptAll(*service);
        // toLatin1() makes temporaries that last until the end of this statement. organization()
        // copies the text into its JSON before that, so no pointer outlives them.
        QVERIFY(openLoaded(rectest::organization(role.toLatin1().constData(), form.toLatin1().constData())));
        section("vat")->setExpanded(true);
        // The card is not built at all when it does not apply, so its existence is tested. The
        // buttons are there for each role and merely hidden, which is why the section was opened
        // first: in a closed one isVisible() would be false for all of them.
        QCOMPARE(page->findChild<QWidget*>("partnersCard") != nullptr, partners);
        QCOMPARE(button("fileStepByStep")->isVisible(), filing);
        QCOMPARE(button("filedPrevious")->isVisible(), filing);
        QCOMPARE(button("aiAccuracy")->isVisible(), accuracy);
        QVERIFY(button("vatExtra")->isVisible());
    }

    void partnersOpenWithoutEditingForAManager() {
        rectest::scriptAll(*service);
        // The partners page loads its own list, which scriptAll() does not cover.
        service->onJson("GET", kRoot + "/partners", Json{{"partners", Json::array()}});
        QVERIFY(openLoaded(rectest::organization("MANAGER", "VOF")));
        auto* card = testing::child<QWidget>(page, "partnersCard");
        QTest::mouseClick(card, Qt::LeftButton);
        // Depth 1 is the overview itself; the partners page on top makes it 2.
        WAIT_COMPARE(nav->depth(), 2);
        auto* partners = qobject_cast<kwantel::PartnersPage*>(nav->top());
        QVERIFY(partners);
        // A manager may look at the partners but not change them, so the page is opened with
        // editing off.
        QVERIFY(!partners->canEdit());
    }

    void aDocumentGroupOpensTheArchiveOnIt() {
        rectest::scriptAll(*service);
        QVERIFY(openLoaded());
        section("archive")->setExpanded(true);
        kwantel::CardList* list = section("archive")->list();
        // The position of a row is known only after the list has been laid out; before that the
        // click could miss it.
        QVERIFY(testing::laidOut(list));
        // Row 0 is the group "Purchase invoices", since the default counts give it 3.
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        // A click and a double click in a row reach the same spot several times, as an impatient
        // user's would. The wait for depth 2 could succeed before a second page arrives, so the
        // depth is compared again once everything has settled.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
        WAIT_COMPARE(nav->depth(), 2);
        QVERIFY(testing::settle());
        QCOMPARE(nav->depth(), 2); // a double click opens one page
        QCOMPARE(nav->top()->objectName(), QStringLiteral("archivePage"));
    }

    void manyBankEntries() {
        rectest::scriptAll(*service, rectest::vatReturn(), {"bank"});
        Json lines = rectest::bankEntries(25);
        // One blocked line among 25 is enough for a warning, and the other entries stay listed
        // with the booking button on offer.
        lines[3]["bookingBlockReason"] = "ACCOUNT_NOT_IDENTIFIED";
        service->onJson("GET", rectest::route("bank"), lines);
        QVERIFY(openLoaded());
        section("bank")->setExpanded(true);
        QCOMPARE(section("bank")->title(), QStringLiteral("Open bank entries (25)"));
        QCOMPARE(section("bank")->list()->model()->rowCount(), 20);
        QVERIFY(button("bookBankEntries")->isVisible());
        auto* first = testing::child<QLabel>(page, "blockWarning0");
        QVERIFY(first->isVisible());
        QVERIFY(first->text().startsWith("Some bank files do not show your account number."));
        // There is one distinct reason, so one label shows. The second label exists all the same,
        // hidden, which is why its visibility is tested and not its absence.
        QVERIFY(!testing::child<QLabel>(page, "blockWarning1")->isVisible());
    }

    // The owner would normally see all four buttons. They act on the loaded return, and without
    // one there is no quarter start to work from, so they stay hidden with the failure text in
    // their place.
    void aFailedVatLoadOffersNoVatButton() {
        rectest::scriptAll(*service, rectest::vatReturn(), {"vat"});
        service->onJson("GET", rectest::route("vat"), Json{{"message", "DOWN"}}, 500);
        QVERIFY(openLoaded());
        section("vat")->setExpanded(true);
        QCOMPARE(section("vat")->stateText(),
                 QStringLiteral("Could not load these records. Refresh to retry."));
        for (const char* name : {"fileStepByStep", "filedPrevious", "aiAccuracy", "vatExtra"})
            QVERIFY2(!button(name)->isVisible(), name);
    }

    // ---- recording a filing ----

    void anAlreadyRecordedReturnIsNotPosted() {
        rectest::scriptAll(*service);
        // This is the return of the previous quarter, found by the day before the current start.
        // Its status FILED ends the recording right after the look-up: the user gets a message, no
        // dialog opens and nothing is posted.
        service->onJson("GET", previousDay(), rectest::vatReturn("2026-07-01", "FILED"));
        QVERIFY(openLoaded());
        section("vat")->setExpanded(true);
        QTest::mouseClick(button("filedPrevious"), Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("This return is already recorded."));
        QVERIFY(!page->filing());
        QCOMPARE(service->count("POST", kRoot + "/vat-filings"), 0);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Recording needs the tick and a reference of at least three characters. Blanks around it do
    // not count: "  AB  " is six characters long but leaves two.
    void recordNeedsTheTickAndAReference_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no tick") << "ABC-123" << false << false;
        QTest::newRow("two letters") << "AB" << true << false;
        QTest::newRow("two letters in blanks") << "  AB  " << true << false;
        QTest::newRow("three letters") << "ABC" << true << true;
    }
    void recordNeedsTheTickAndAReference() {
        QFETCH(QString, reference);
        QFETCH(bool, tick);
        QFETCH(bool, enabled);
        rectest::scriptAll(*service);
        service->onJson("GET", previousDay(), rectest::vatReturn("2026-07-01"));
        service->onJson("POST", kRoot + "/vat-filings", Json{{"ok", true}});
        QVERIFY(openLoaded());
        QDialog* dialog = startRecording();
        QVERIFY(dialog);
        fill(dialog, reference, tick);
        auto* record = dialog->findChild<QPushButton*>("record");
        QCOMPARE(record->isEnabled(), enabled);
        // The click is made in both cases. On a disabled button it must do nothing, so the dialog
        // stays open and has to be cancelled, after which the page is free for another filing.
        QTest::mouseClick(record, Qt::LeftButton);
        if (!enabled) {
            QVERIFY(dialog->isVisible());
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel"), Qt::LeftButton);
            WAIT_VERIFY(!page->filing());
            QCOMPARE(service->count("POST", kRoot + "/vat-filings"), 0);
            return;
        }
        WAIT_COMPARE(service->count("POST", kRoot + "/vat-filings"), 1);
    }

    void theDialogShowsTheReturn() {
        rectest::scriptAll(*service);
        Json previous = rectest::vatReturn("2026-07-01");
        previous["label"] = "Q3 2026";
        // A return without amounts can still be recorded. The dialog then shows a dash for box 5g,
        // so that an unknown amount is not taken for zero.
        previous.erase("cents");
        service->onJson("GET", previousDay(), previous);
        QVERIFY(openLoaded());
        QDialog* dialog = startRecording();
        QVERIFY(dialog);
        // The label inserted in the title is wrapped in direction isolates, so the text is
        // compared after plainText() has removed them.
        QCOMPARE(plainText(dialog->findChild<QLabel*>("dialogTitle")->text()),
                 QStringLiteral("Record return Q3 2026"));
        QCOMPARE(plainText(dialog->findChild<QLabel*>("toPay")->text()), QString::fromUtf8("To pay (5g): —"));
        // Rejecting the dialog has to end the filing as well; if filing() stayed true, the buttons
        // would remain off.
        dialog->reject();
        WAIT_VERIFY(!page->filing());
    }

    // A return with a refund: box 5g below zero is to reclaim, not to pay.
    void theDialogSaysToReclaimForARefund() {
        rectest::scriptAll(*service);
        Json previous = rectest::vatReturn("2026-07-01");
        // The sign picks the wording and then disappears from the amount: -87150 cents reads "To
        // reclaim" with €871,50, not -€871,50.
        previous["cents"] = Json{{"5g", -87150}};
        service->onJson("GET", previousDay(), previous);
        QVERIFY(openLoaded());
        QDialog* dialog = startRecording();
        QVERIFY(dialog);
        QCOMPARE(plainText(dialog->findChild<QLabel*>("toPay")->text()),
                 QString::fromUtf8("To reclaim (5g): €871,50"));
        dialog->reject();
        WAIT_VERIFY(!page->filing());
    }

    void aDoubleClickPostsOnce() {
        rectest::scriptAll(*service);
        service->onJson("GET", previousDay(), rectest::vatReturn("2026-07-01"));
        service->onJson("POST", kRoot + "/vat-filings", Json{{"ok", true}});
        QVERIFY(openLoaded());
        section("vat")->setExpanded(true);
        // Holding the look-up keeps the first click's filing under way while the other clicks
        // arrive. The hold covers this one path, so nothing else is delayed.
        service->hold("GET", previousDay());
        QTest::mouseClick(button("filedPrevious"), Qt::LeftButton);
        QTest::mouseClick(button("filedPrevious"), Qt::LeftButton);
        QTest::mouseClick(button("fileStepByStep"), Qt::LeftButton);
        WAIT_COMPARE(service->held("GET", previousDay()), 1);
        // One filing at a time: both ways in are off.
        QVERIFY(page->filing());
        QVERIFY(!button("filedPrevious")->isEnabled());
        QVERIFY(!button("fileStepByStep")->isEnabled());
        // These calls go round the disabled buttons. They show that the methods themselves refuse
        // a second filing, which matters because other screens, such as the guide, can start one
        // too. The count of one look-up below confirms it.
        page->recordFiling("2026-10-01");
        page->openGuide("2026-10-01");
        QVERIFY(testing::settle());
        QCOMPARE(service->count("GET", previousDay()), 1);
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", previousDay()));
        QDialog* dialog = testing::waitForDialog("vatFilingDialog");
        QVERIFY(dialog);
        // The blanks around the reference are deliberate: the posted value further down must be
        // "AB-12345" without them.
        fill(dialog, " AB-12345 ", true);
        auto* record = dialog->findChild<QPushButton*>("record");
        QTest::mouseClick(record, Qt::LeftButton);
        // The second click comes before the first has been answered. It must not send a second
        // filing, so the requests are counted only after everything has settled.
        QTest::mouseClick(record, Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Recorded. The period is closed."));
        QVERIFY(testing::settle());
        const auto posts = service->requestsTo("POST", kRoot + "/vat-filings");
        QCOMPARE(posts.size(), 1);
        // The whole body is compared, so an extra field would fail too. The date is the day used
        // for the look-up, 2026-09-30, and not the start of the current quarter.
        QCOMPARE(posts[0].json,
                 (Json{{"date", "2026-09-30"}, {"reference", "AB-12345"}, {"confirmSubmitted", true}}));
        // The overview refreshes after the recording.
        WAIT_COMPARE(service->count("GET", rectest::route("vat")), 2);
        WAIT_VERIFY(!page->filing());
        // Once the filing is over the button works again, without the page having to be reopened.
        QVERIFY(button("filedPrevious")->isEnabled());
    }

    void aFailedLookUpShowsItsText() {
        rectest::scriptAll(*service);
        service->onJson("GET", previousDay(), Json{{"message", "VAT_RETURN_UNAVAILABLE"}}, 503);
        QVERIFY(openLoaded());
        section("vat")->setExpanded(true);
        QTest::mouseClick(button("filedPrevious"), Qt::LeftButton);
        WAIT_VERIFY(!page->filing());
        // The exact wording is left open: the message needs its prefix and at least some text
        // behind it. An empty explanation would tell the user nothing.
        QVERIFY(messenger->lastText().startsWith("Exception: "));
        QVERIFY(messenger->lastText().size() > QStringLiteral("Exception: ").size());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(service->count("POST", kRoot + "/vat-filings"), 0);
    }

    void aFailedRecordingShowsItsTextAndDoesNotRefresh() {
        rectest::scriptAll(*service);
        service->onJson("GET", previousDay(), rectest::vatReturn("2026-07-01"));
        // The look-up succeeds and the recording itself is refused, so this failure comes after
        // the dialog and not before it.
        service->onJson("POST", kRoot + "/vat-filings", Json{{"message", "PERIOD_LOCKED"}}, 409);
        QVERIFY(openLoaded());
        QDialog* dialog = startRecording();
        QVERIFY(dialog);
        fill(dialog, "REF-1", true);
        QTest::mouseClick(dialog->findChild<QPushButton*>("record"), Qt::LeftButton);
        WAIT_VERIFY(!page->filing());
        QVERIFY(messenger->lastText().startsWith("Exception: "));
        QVERIFY(testing::settle());
        // The one VAT request is that of the first load. After a successful recording there would
        // be two, as in aDoubleClickPostsOnce(); a refused one has changed nothing, so there is
        // nothing to refresh.
        QCOMPARE(service->count("GET", rectest::route("vat")), 1);
    }

    void aStartThatIsNoDatePostsNothing() {
        // Month 13 gives no previous day, so there is no return to look up. The buttons are
        // offered all the same; the start is judged when one of them is clicked.
        rectest::scriptAll(*service, rectest::vatReturn("2026-13-01"));
        QVERIFY(openLoaded());
        section("vat")->setExpanded(true);
        QVERIFY(button("filedPrevious")->isVisible());
        QTest::mouseClick(button("filedPrevious"), Qt::LeftButton);
        // Compared at once, without waiting: the refusal comes within the click itself, before any
        // request is sent.
        QCOMPARE(messenger->lastText(),
                 QStringLiteral("The start of the VAT quarter is not a date; nothing was recorded."));
        QTest::mouseClick(button("fileStepByStep"), Qt::LeftButton);
        QVERIFY(testing::settle());
        // Nine is the first load alone, so neither the recording nor the guide has sent anything.
        QCOMPARE(int(service->requests().size()), 9);
        QVERIFY(!page->filing());
    }

    void theGuideHandsOverToTheRecording() {
        rectest::scriptAll(*service);
        service->onJson("GET", previousDay(), rectest::vatReturn("2026-07-01"));
        service->onJson("POST", kRoot + "/vat-filings", Json{{"ok", true}});
        QVERIFY(openLoaded());
        section("vat")->setExpanded(true);
        QTest::mouseClick(button("fileStepByStep"), Qt::LeftButton);
        WAIT_COMPARE(nav->depth(), 2);
        QCOMPARE(nav->top()->objectName(), QStringLiteral("vatFilingGuide"));
        // Reading the guide is not a filing: the page is free again as soon as the guide is open.
        // If it were still busy, the hand-over below would be refused.
        QVERIFY(!page->filing());
        auto* submitted = testing::child<QPushButton>(nav->top(), "submitted");
        QTest::mouseClick(submitted, Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog("vatFilingDialog");
        QVERIFY(dialog);
        // The guide has closed by the time the dialog appears, so the dialog stands over the
        // overview and not over a guide that is finished.
        QCOMPARE(nav->depth(), 1);
        // The return is looked up twice, once for the guide and once more for the recording. The
        // second look-up notices a return that was recorded while the guide was open.
        QCOMPARE(service->count("GET", previousDay()), 2);
        fill(dialog, "XYZ", true);
        QTest::mouseClick(dialog->findChild<QPushButton*>("record"), Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", kRoot + "/vat-filings"), 1);
    }
};
KWANTEL_TEST(RecordsScreenTest)

// ---- against the stand-in -------------------------------------------------------------------

class RecordsStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;
    std::unique_ptr<kwantel::Navigator> nav;
    kwantel::Messenger* messenger = nullptr;

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QString error;
        QVERIFY2(standIn.start(KWANTEL_LOCALSERVICE_DATA, "http://127.0.0.1:9", &error, 0),
                 qPrintable(error));
        nav = std::make_unique<kwantel::Navigator>();
        nav->setBase(new QWidget);
        nav->resize(900, 1200);
        // Navigator's own show() takes a page and hides the one inherited from QWidget, so the
        // base class has to be named to show the window.
        nav->QWidget::show();
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() {
        nav.reset();
        standIn.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    // With KWANTEL_SCREENSHOTS set: the overview in every language, narrow
    // and wide, closed and with its sections open.
    void screenshots() {
        const QString dir = qEnvironmentVariable("KWANTEL_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("KWANTEL_SCREENSHOTS is not set");
        QDir().mkpath(dir);
        kwantel::applyStyle(*qApp);
        const Json organizations = testing::runTask(standIn.api->request("/organizations"));
        Json organization = organizations[0];
        organization["role"] = "OWNER";
        organization["legal_form"] = "VOF";
        organization["is_demo"] = true;
        QPointer<BusinessRecords> page = new BusinessRecords(*standIn.api, organization);
        nav->show(page);
        // Failed loads are not among the answers, so nine answers mean that each section has its
        // data.
        WAIT_VERIFY(!page->loading() && page->answers().size() == 9);
        const QStringList lists{"archive", "bank", "customerInvoices"};
        const QStringList figures{"supplierRefunds", "pnl", "vat"};
        for (const QString state : {"closed", "lists", "figures"}) {
            // For "closed" both conditions are false and each section shuts. The other two states
            // open three sections each, to keep the page within the height of the window.
            for (const QString& key : kwantel::records::sectionKeys())
                page->section(key)->setExpanded(
                    state == "lists" ? lists.contains(key) : figures.contains(key) && state == "figures");
            const bool open = state != "closed";
            // Three states in three languages and two widths make 18 pictures.
            for (const auto& [language, code] :
                 {std::pair{kwantel::AppLanguage::nl, "nl"}, std::pair{kwantel::AppLanguage::en, "en"},
                  std::pair{kwantel::AppLanguage::ar, "ar"}}) {
                kwantel::l10n::appLanguage().set(language);
                // As the root does.
                QGuiApplication::setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft
                                                                                 : Qt::LeftToRight);
                for (int width : {420, 1400}) {
                    nav->resize(width, open ? 2600 : 1000);
                    // A change of language, direction or width posts events that can post further
                    // ones, so a few rounds are run before the window is captured.
                    for (int i = 0; i < 5; ++i)
                        QCoreApplication::processEvents();
                    // The first call fills three places at once and the second adds the width,
                    // giving names such as records-lists-ar-420.png.
                    nav->grab().save(QStringLiteral("%1/records-%2-%3-%4.png")
                                         .arg(dir, state, QLatin1String(code))
                                         .arg(width));
                }
            }
        }
        // The filing dialog, over the narrow window.
        nav->resize(420, 1000);
        for (const auto& [language, code] :
             {std::pair{kwantel::AppLanguage::en, "en"}, std::pair{kwantel::AppLanguage::ar, "ar"}}) {
            kwantel::l10n::appLanguage().set(language);
            QGuiApplication::setLayoutDirection(kwantel::l10n::rightToLeft() ? Qt::RightToLeft
                                                                             : Qt::LeftToRight);
            // Starts the recording directly, since the button may lie outside the small window.
            // This also depends on the previous quarter still being a draft; otherwise no dialog
            // would open.
            page->recordFiling(kwantel::json::text(page->answer("vat"), "start"));
            QDialog* dialog = testing::waitForDialog("vatFilingDialog");
            QVERIFY(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit*>("reference"), "BD-2026");
            QCoreApplication::processEvents();
            dialog->grab().save(QStringLiteral("%1/records-dialog-%2.png").arg(dir, QLatin1String(code)));
            // Rejecting records nothing, so the next language finds the same draft. The wait is
            // needed because a second recording is refused while the first is under way.
            dialog->reject();
            WAIT_VERIFY(!page->filing());
        }
        // The layout direction belongs to the whole application, and cleanup() restores only the
        // language. Without this the tests that follow would run mirrored after the Arabic
        // pictures.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The stand-in takes a filing only with a reference and the
    // confirmation, once per quarter, from the owner.
    void theStandInChecksFilings() {
        const Json organizations = testing::runTask(standIn.api->request("/organizations"));
        const QString root = kwantel::Api::organizationPath(kwantel::json::display(organizations[0]["id"]));
        const QString today = kwantel::main::amsterdamToday();
        const QString start =
            kwantel::json::text(testing::runTask(standIn.api->request(root + "/vat/" + today)), "start");
        const QString day = rv::previousQuarterDay(start).value();
        // The later checks make sense only if the previous quarter starts as a draft; this
        // confirms it before anything is posted.
        QCOMPARE(kwantel::json::text(testing::runTask(standIn.api->request(root + "/vat/" + day)), "status"),
                 QStringLiteral("DRAFT"));
        // Posts a body directly, past the page and its dialog, so the service's own rules are
        // tested. It returns the error code, or an empty string when the filing was accepted.
        // Errors of another type are not caught here.
        const auto refused = [&](const Json& body) -> QString {
            try {
                testing::runTask(standIn.api->request(root + "/vat-filings", "POST", body));
            } catch (const kwantel::ApiError& e) {
                return e.code();
            }
            return {};
        };
        const std::string d = day.toStdString();
        // Each refused body has one thing wrong with it: two characters once the blanks are gone,
        // no confirmation, and a 30 February. None of them may file the quarter, or the valid body
        // after them would not be accepted.
        QCOMPARE(refused(Json{{"date", d}, {"reference", " AB "}, {"confirmSubmitted", true}}),
                 QStringLiteral("REFERENCE_REQUIRED"));
        QCOMPARE(refused(Json{{"date", d}, {"reference", "ABC"}}), QStringLiteral("CONFIRMATION_REQUIRED"));
        QCOMPARE(refused(Json{{"date", "2026-02-30"}, {"reference", "ABC"}, {"confirmSubmitted", true}}),
                 QStringLiteral("INVALID_DATE"));
        QCOMPARE(refused(Json{{"date", d}, {"reference", "ABC"}, {"confirmSubmitted", true}}), QString());
        // The same body a second time: what was right a moment ago is now refused, because the
        // quarter is filed.
        QCOMPARE(refused(Json{{"date", d}, {"reference", "ABC"}, {"confirmSubmitted", true}}),
                 QStringLiteral("VAT_RETURN_ALREADY_FILED"));
        QCOMPARE(kwantel::json::text(testing::runTask(standIn.api->request(root + "/vat/" + day)), "status"),
                 QStringLiteral("FILED"));
        // The current quarter is not touched.
        QCOMPARE(
            kwantel::json::text(testing::runTask(standIn.api->request(root + "/vat/" + today)), "status"),
            QStringLiteral("DRAFT"));
    }

    void recordingClosesThePeriod() {
        const Json organizations = testing::runTask(standIn.api->request("/organizations"));
        // Takes the list either bare or wrapped in an "organizations" field. The role is then set
        // to owner in this copy, since the filing buttons depend on it.
        Json organization = organizations.is_array() ? organizations[0] : organizations["organizations"][0];
        organization["role"] = "OWNER";
        QPointer<BusinessRecords> page = new BusinessRecords(*standIn.api, organization);
        nav->show(page);
        // Answers and failures are added up, so a failed load ends the wait too. The next check
        // can then report its text at once, where waiting for nine answers would end in a bare
        // timeout.
        WAIT_VERIFY(!page->loading() && page->answers().size() + page->failures().size() == 9);
        QVERIFY2(page->failures().empty(),
                 qPrintable(page->failures().empty() ? QString() : page->failures().begin()->second));
        for (const char* key : {"customerInvoices", "supplierRefunds", "customerRefunds", "sales"})
            QVERIFY2(rv::titleCount(key, page->answer(key)) > 0, key);
        QVERIFY(page->answer("pnl").contains("profit"));

        // Kept now, because the page refreshes after the recording and replaces the answer it was
        // read from.
        const QString start = kwantel::json::text(page->answer("vat"), "start");
        page->section("vat")->setExpanded(true);
        QTest::mouseClick(testing::child<QPushButton>(page, "filedPrevious"), Qt::LeftButton);
        QDialog* dialog = testing::waitForDialog("vatFilingDialog");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("reference"), "  BD-2026-0042 ");
        dialog->findChild<QCheckBox*>("submittedTick")->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>("record"), Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Recorded. The period is closed."));
        WAIT_VERIFY(!page->filing());
        // The previous quarter is filed now: it is not recorded twice.
        const QString day = rv::previousQuarterDay(start).value();
        const Json filed = testing::runTask(standIn.api->request(
            kwantel::Api::organizationPath(kwantel::json::display(organization["id"])) + "/vat/" + day));
        QCOMPARE(kwantel::json::text(filed, "status"), QStringLiteral("FILED"));
        // The same click as before takes the other road now: the look-up finds the return filed,
        // and the user gets a message in place of a second dialog.
        QTest::mouseClick(testing::child<QPushButton>(page, "filedPrevious"), Qt::LeftButton);
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("This return is already recorded."));
    }
};
KWANTEL_TEST(RecordsStandInTest)

#include "test_records.moc"
