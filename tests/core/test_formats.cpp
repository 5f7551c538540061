// Money, the Dutch civil date, the service's error code and the rules and
// calls for received evidence files.
#include "core/api.h"
#include "core/l10n.h"
#include "core/main.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::Json;
using testing::runTask;

// Checks money formatting, the civil date in Amsterdam, error codes in service answers, and the
// checks and calls for evidence files. The first five slots are table-driven: Qt Test runs the
// slot once for each row that its `_data` partner adds, so a new case is a new row. These call
// plain functions of `kwantel::main` and need no service. The last two drive an `Api` against a
// `FakeService` of their own, which gives canned answers and records the requests it gets. Those
// two also switch the app language to English, because they compare printed messages, and put it
// back to Dutch at their end.
class FormatsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Amounts are whole cents, so 123456 reads as €1234,56, and whatever is not a whole signed
    // 64-bit number of cents gives a dash instead of a guess. The values are kept as JSON text
    // because the parser decides what kind of number each one becomes, and that kind is part of
    // what is tested.
    void euro_data() {
        QTest::addColumn<QByteArray>("value"); // JSON text of the value
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << QByteArray("0") << QString::fromUtf8("€0,00");
        QTest::newRow("five cents") << QByteArray("5") << QString::fromUtf8("€0,05");
        QTest::newRow("99") << QByteArray("99") << QString::fromUtf8("€0,99");
        QTest::newRow("no thousands separators") << QByteArray("123456") << QString::fromUtf8("€1234,56");
        QTest::newRow("negative") << QByteArray("-1234") << QString::fromUtf8("-€12,34");
        // Whole division of -5 by 100 gives 0, which has no sign, so the minus must be taken from
        // the amount itself and not from its euro part.
        QTest::newRow("negative cents") << QByteArray("-5") << QString::fromUtf8("-€0,05");
        QTest::newRow("large") << QByteArray("100000000") << QString::fromUtf8("€1000000,00");
        // Digits in a string count as cents too: "250" is €2,50, not €250.
        QTest::newRow("text") << QByteArray(R"("250")") << QString::fromUtf8("€2,50");
        QTest::newRow("text with blanks and sign") << QByteArray(R"(" +250 ")") << QString::fromUtf8("€2,50");
        QTest::newRow("missing") << QByteArray("null") << QString::fromUtf8("—");
        // Refused although its value is whole: with a decimal point the parser makes it a
        // floating-point number, and those are not taken as cents.
        QTest::newRow("whole float") << QByteArray("12.0") << QString::fromUtf8("—");
        QTest::newRow("fraction") << QByteArray("12.5") << QString::fromUtf8("—");
        QTest::newRow("other text") << QByteArray(R"("12,50")") << QString::fromUtf8("—");
        // Unicode counts these characters as digits, so a general digit test would let them
        // through; just ASCII digits are accepted.
        QTest::newRow("arabic digits") << QByteArray(R"("١٢")") << QString::fromUtf8("—");
        QTest::newRow("flag") << QByteArray("true") << QString::fromUtf8("—");
        QTest::newRow("largest signed")
            << QByteArray("9223372036854775807") << QString::fromUtf8("€92233720368547758,07");
        // One more than the row above fits an unsigned 64-bit number but not a signed one.
        // Converted without a range check it would wrap round and show as a huge negative amount.
        QTest::newRow("past the largest signed")
            << QByteArray("9223372036854775808") << QString::fromUtf8("—");
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << QString::fromUtf8("—");
        // The positive counterpart, 9223372036854775808, does not fit a signed 64-bit number, so
        // formatting by negating the amount first would overflow here.
        QTest::newRow("smallest signed")
            << QByteArray("-9223372036854775808") << QString::fromUtf8("-€92233720368547758,08");
    }
    void euro() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        QCOMPARE(kwantel::main::euro(Json::parse(value.toStdString())), expected);
    }

    // Each row is a moment in UTC with the date a clock in Amsterdam then shows, one hour ahead in
    // winter and two in summer. Most rows lie close to local midnight, where an offset that is an
    // hour wrong gives another date.
    void amsterdamToday_data() {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<QString>("expected");
        // The moment is fixed as UTC, so the time zone of the machine that runs the tests has no
        // influence.
        auto at = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        // 22:30 plus two hours is 00:30 on the 15th; the January row below adds one hour and stays
        // at 23:30 on the 14th.
        QTest::newRow("july evening is next day") << at(2026, 7, 14, 22, 30) << "2026-07-15";
        QTest::newRow("january evening same day") << at(2026, 1, 14, 22, 30) << "2026-01-14";
        QTest::newRow("new year") << at(2026, 12, 31, 23, 30) << "2027-01-01";
        // 2026: summer time from Sunday 29 March, back on Sunday 25 October.
        QTest::newRow("saturday before summer 22:59") << at(2026, 3, 28, 22, 59) << "2026-03-28";
        // Still winter time: 23:00 plus one hour is exactly midnight, which already belongs to the
        // new day. A minute earlier, in the row above, it is 23:59 on the 28th.
        QTest::newRow("saturday before summer 23:00") << at(2026, 3, 28, 23, 0) << "2026-03-29";
        QTest::newRow("first summer evening 22:00") << at(2026, 3, 29, 22, 0) << "2026-03-30";
        QTest::newRow("october last summer minute") << at(2026, 10, 24, 22, 59) << "2026-10-25";
        QTest::newRow("october 22:30 before change") << at(2026, 10, 24, 22, 30) << "2026-10-25";
        // The clock went back earlier this day, so 22:30 is 23:30 local time. With the summer
        // offset it would be 00:30 on the 26th.
        QTest::newRow("october after change") << at(2026, 10, 25, 22, 30) << "2026-10-25";
        QTest::newRow("october 31 23:00 winter") << at(2026, 10, 31, 23, 0) << "2026-11-01";
        QTest::newRow("october 31 22:59 winter") << at(2026, 10, 31, 22, 59) << "2026-10-31";
        // A year whose 31 March is itself a Sunday.
        QTest::newRow("2024 last day is sunday") << at(2024, 3, 30, 22, 30) << "2024-03-30";
        // Summer time began that same morning, so 22:30 is 00:30 on 1 April; the row above, a day
        // earlier, still adds one hour.
        QTest::newRow("2024 summer on the 31st") << at(2024, 3, 31, 22, 30) << "2024-04-01";
    }
    void amsterdamToday() {
        QFETCH(QDateTime, utc);
        QFETCH(QString, expected);
        QCOMPARE(kwantel::main::amsterdamToday(utc), expected);
    }

    // The offset changes at 01:00 UTC on the last Sunday of March and of October. The rows stand
    // one minute before the change and on it, so the hour itself already has the new offset.
    void summerTimeEdges_data() {
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<int>("offset");
        auto at = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        QTest::newRow("march 00:59") << at(2026, 3, 29, 0, 59) << 1;
        QTest::newRow("march 01:00") << at(2026, 3, 29, 1, 0) << 2;
        QTest::newRow("october 00:59") << at(2026, 10, 25, 0, 59) << 2;
        QTest::newRow("october 01:00") << at(2026, 10, 25, 1, 0) << 1;
        QTest::newRow("2024 march sunday 31st 00:59") << at(2024, 3, 31, 0, 59) << 1;
        QTest::newRow("2024 march sunday 31st 01:00") << at(2024, 3, 31, 1, 0) << 2;
        // The 24th is a Sunday as well, but a week before the last one, so a rule that takes the
        // fourth Sunday of March fails here.
        QTest::newRow("2024 march 24th is not the last") << at(2024, 3, 24, 12, 0) << 1;
    }
    void summerTimeEdges() {
        QFETCH(QDateTime, utc);
        QFETCH(int, offset);
        QCOMPARE(kwantel::main::amsterdamOffsetHours(utc), offset);
    }

    // A code is found just where the answer is a JSON object with a string under "message".
    // Anything else, also text that is no JSON at all, must give an empty string and not an
    // exception, since an error answer can have any body.
    void serverCode_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("message") << QByteArray(R"({"message":"TOO_MANY_HOURS"})") << "TOO_MANY_HOURS";
        QTest::newRow("number") << QByteArray(R"({"message":3})") << "";
        QTest::newRow("list") << QByteArray(R"(["message"])") << "";
        QTest::newRow("html") << QByteArray("<html></html>") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void serverCode() {
        QFETCH(QByteArray, text);
        QFETCH(QString, code);
        QCOMPARE(kwantel::main::serverCode(text), code);
    }

    // Two ways lead to acceptance. A .csv or .xml name, in any case, together with a kind that
    // takes such files has the content checked as text; otherwise the first bytes must show a
    // known type such as PDF, PNG or JPEG. The same CSV therefore passes as a BANK_STATEMENT and
    // fails as OTHER.
    void supportedHandoverFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        const QByteArray csv("date;amount\r\n2026-01-01;\t12,50\r\n");
        const QByteArray pdf("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj");
        const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
        const QByteArray jpeg("\xff\xd8\xff\xe0rest....", 12);
        QTest::newRow("csv upper case name, bank") << csv << "Bank.CSV"
                                                   << "BANK_STATEMENT" << true;
        QTest::newRow("csv for sales export") << csv << "Bank.CSV"
                                              << "SALES_EXPORT" << true;
        QTest::newRow("csv for other is judged by bytes") << csv << "Bank.CSV"
                                                          << "OTHER" << false;
        // The length is given because a byte array made from a plain literal ends at the first
        // NUL, which would leave the very byte under test out.
        QTest::newRow("csv with NUL") << QByteArray("a;b\n\0x", 6) << "x.csv"
                                      << "OPEN_ITEMS" << false;
        QTest::newRow("csv with form feed") << QByteArray("a;b\n\fx") << "x.csv"
                                            << "OPEN_ITEMS" << false;
        QTest::newRow("csv not utf8") << QByteArray("caf\xe9;1\n") << "x.csv"
                                      << "OPEN_ITEMS" << false;
        // The name sends it to the text check, where its bytes that are not UTF-8 fail; the real
        // PDF signature does not rescue it.
        QTest::newRow("pdf named csv") << pdf << "scan.csv"
                                       << "BANK_STATEMENT" << false;
        QTest::newRow("pdf named pdf") << pdf << "scan.pdf"
                                       << "BANK_STATEMENT" << true;
        QTest::newRow("png") << png << "a.png"
                             << "OTHER" << true;
        QTest::newRow("jpeg") << jpeg << "a.jpg"
                              << "LEASE_CONTRACT" << true;
        // The PDF signature is there, but seven bytes are too few to be judged.
        QTest::newRow("seven bytes") << QByteArray("%PDF-1.") << "a.pdf"
                                     << "OTHER" << false;
        QTest::newRow("empty") << QByteArray() << "a.pdf"
                               << "OTHER" << false;
        QTest::newRow("unknown bytes") << QByteArray("PK\x03\x04zipfile") << "a.zip"
                                       << "OTHER" << false;
        // The byte order mark and the blank lines are skipped before the first "<" is looked for.
        QTest::newRow("xml with bom and blanks")
            << QByteArray("\xef\xbb\xbf\n  \n<auditfile/>") << "audit.XML"
            << "TRIAL_BALANCE" << true;
        // A document type declaration can define entities, so it is refused, also in lower case
        // and with blanks after "<!".
        QTest::newRow("xml doctype any case")
            << QByteArray("<?xml version=\"1.0\"?><!   doctype x [<!ENTITY a 'b'>]><x/>") << "a.xml"
            << "TRIAL_BALANCE" << false;
        QTest::newRow("xml not starting with <") << QByteArray("hello <x/>") << "a.xml"
                                                 << "OTHER" << false;
        QTest::newRow("xml with NUL") << QByteArray("<x>\0</x>", 8) << "a.xml"
                                      << "OTHER" << false;
        QTest::newRow("xml for bank is judged by bytes") << QByteArray("<x>fine</x>") << "a.xml"
                                                         << "BANK_STATEMENT" << false;
        QByteArray bigCsv(3'000'000, 'a');
        QTest::newRow("csv over 2 MB judged by bytes") << bigCsv << "big.csv"
                                                       << "OPEN_ITEMS" << false;
        // The smaller limit holds for text files: these 3,000,005 bytes pass on their PDF
        // signature.
        QTest::newRow("pdf over 2 MB fine") << QByteArray("%PDF-") + bigCsv << "big.pdf"
                                            << "OPEN_ITEMS" << true;
    }
    void supportedHandoverFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QCOMPARE(kwantel::main::supportedHandoverFile(bytes, name, kind), accepted);
    }

    // Follows an upload from the form that is sent, through the refusals made before sending, to a
    // refusal by the service.
    void evidenceUpload() {
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        testing::FakeService service;
        kwantel::Api api(service.baseUrl(), QStringLiteral("https://app.kwantel.test"));
        service.onJson("POST", "/organizations/o1/handover-evidence", {{"id", "e1"}, {"duplicate", true}});
        const Json item = runTask(api.uploadHandoverEvidence(
            QStringLiteral("o1"), QByteArray("a;b\r\n1;2\r\n"), QStringLiteral("Bank \"jan\".csv"),
            QStringLiteral("BANK_STATEMENT"), QStringLiteral("UNKNOWN")));
        QCOMPARE(item.at("duplicate"), true);
        const auto r = service.requestsTo("POST", "/organizations/o1/handover-evidence").value(0);
        QCOMPARE(r.parts.size(), 3);
        QCOMPARE(r.parts.at(0).name, QByteArray("kind"));
        QCOMPARE(r.parts.at(0).body, QByteArray("BANK_STATEMENT"));
        QCOMPARE(r.parts.at(1).name, QByteArray("status"));
        QCOMPARE(r.parts.at(1).body, QByteArray("UNKNOWN"));
        QCOMPARE(r.parts.at(2).name, QByteArray("file"));
        QCOMPARE(r.parts.at(2).contentType, QByteArray("text/csv"));
        // Quotes in a user's file name cannot break out of the header.
        QCOMPARE(r.parts.at(2).fileName, QByteArray("Bank jan.csv"));

        // Uploads to o1 and gives the printed failure, or an empty string when the upload
        // succeeds.
        auto failure = [&](QByteArray bytes, QString name, QString kind) {
            try {
                runTask(api.uploadHandoverEvidence(QStringLiteral("o1"), bytes, name, kind,
                                                   QStringLiteral("UNKNOWN")));
            } catch (const kwantel::Failure& e) {
                return e.printed();
            }
            return QString();
        };
        // Forgets the upload above, so that the count of zero further down proves that the three
        // refused files were never sent.
        service.clearRequests();
        QCOMPARE(failure(QByteArray(3'000'000, 'a'), QStringLiteral("x.csv"), QStringLiteral("OPEN_ITEMS")),
                 QStringLiteral("Exception: CSV exceeds 2 MB"));
        // Five bytes of signature and 10,485,760 more come to 10,485,765, five over the limit.
        QCOMPARE(failure(QByteArray("%PDF-") + QByteArray(10'485'760, 'a'), QStringLiteral("x.pdf"),
                         QStringLiteral("OTHER")),
                 QStringLiteral("Exception: File exceeds 10 MB"));
        QCOMPARE(failure(QByteArray(), QStringLiteral("x.pdf"), QStringLiteral("OTHER")),
                 QStringLiteral("Exception: Choose a PDF, image or supported CSV/XML file"));
        QCOMPARE(service.requests().size(), 0);

        service.onJson("POST", "/organizations/o2/handover-evidence", {{"message", "X"}}, 413);
        // This goes to o1, which still gives its earlier answer, so no failure is expected; the
        // 413 set up for o2 is met further down.
        QCOMPARE(failure(QByteArray("%PDF-1.7 ok"), QStringLiteral("x.pdf"), QStringLiteral("OTHER")),
                 QString());
        // The first request since the clearing is this PDF, and it is sent with the general type,
        // unlike the CSV above with its text/csv.
        QCOMPARE(service.requestsTo("POST", "/organizations/o1/handover-evidence")
                     .value(0)
                     .parts.at(2)
                     .contentType,
                 QByteArray("application/octet-stream"));
        try {
            runTask(api.uploadHandoverEvidence(QStringLiteral("o2"), QByteArray("%PDF-1.7 ok"),
                                               QStringLiteral("x.pdf"), QStringLiteral("OTHER"),
                                               QStringLiteral("FILED")));
            QFAIL("no failure");
        } catch (const kwantel::Failure& e) {
            // The message carries the HTTP status, not the "X" from the answer's body.
            QCOMPARE(e.printed(), QStringLiteral("Exception: Could not save (413)"));
        }
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    void evidenceListAndOriginal() {
        testing::FakeService service;
        kwantel::Api api(service.baseUrl(), QStringLiteral("https://app.kwantel.test"));
        service.onJson("GET", "/organizations/o1/handover-evidence",
                       {{"items", Json::array({{{"id", "e1"}, {"originalName", "a.pdf"}}})}});
        QCOMPARE(runTask(api.handoverEvidence(QStringLiteral("o1"))).size(), 1u);
        // An entry that is not an object fails the whole list instead of being skipped; so does
        // the next answer, a bare list without the object around it.
        service.onJson("GET", "/organizations/o2/handover-evidence", {{"items", Json::array({1})}});
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, runTask(api.handoverEvidence(QStringLiteral("o2"))));
        service.onJson("GET", "/organizations/o3/handover-evidence", Json::array());
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, runTask(api.handoverEvidence(QStringLiteral("o3"))));

        // The blanks and the parameter after the semicolon must be gone from the type that comes
        // back.
        service.on("GET", "/organizations/o1/handover-evidence/e1",
                   httpkit::Response::bytes("%PDF-data", " application/pdf ; name=a.pdf"));
        const auto original = runTask(api.handoverOriginal(QStringLiteral("o1"), QStringLiteral("e1")));
        QCOMPARE(original.bytes, QByteArray("%PDF-data"));
        QCOMPARE(original.mimeType, QStringLiteral("application/pdf"));
        // Without a content type in the answer the general binary type stands in.
        service.on("GET", "/organizations/o1/handover-evidence/e2", httpkit::Response{200, {}, "raw"});
        QCOMPARE(runTask(api.handoverOriginal(QStringLiteral("o1"), QStringLiteral("e2"))).mimeType,
                 QStringLiteral("application/octet-stream"));

        // The download stops at the limit.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        // One byte over the limit of 10,485,760; the answer below is exactly at it and must come
        // through whole.
        service.on("GET", "/organizations/o1/handover-evidence/big",
                   httpkit::Response::bytes(QByteArray(10'485'761, 'x'), "application/pdf"));
        service.on("GET", "/organizations/o1/handover-evidence/limit",
                   httpkit::Response::bytes(QByteArray(10'485'760, 'x'), "application/pdf"));
        QCOMPARE(runTask(api.handoverOriginal(QStringLiteral("o1"), QStringLiteral("limit"))).bytes.size(),
                 10'485'760);
        try {
            runTask(api.handoverOriginal(QStringLiteral("o1"), QStringLiteral("big")));
            QFAIL("no failure");
        } catch (const kwantel::Failure& e) {
            QCOMPARE(e.printed(), QStringLiteral("Exception: File exceeds 10 MB"));
        }
        service.on("GET", "/organizations/o1/handover-evidence/gone", httpkit::Response::json("{}", 404));
        try {
            runTask(api.handoverOriginal(QStringLiteral("o1"), QStringLiteral("gone")));
            QFAIL("no failure");
        } catch (const kwantel::Failure& e) {
            QCOMPARE(e.printed(), QStringLiteral("Exception: Could not open file"));
        }
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }
};

KWANTEL_TEST(FormatsTest)
#include "test_formats.moc"
