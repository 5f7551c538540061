// The rules behind the document screens: safe file names, document paths,
// archive month headings, search and grouping, evidence counts, smart-upload
// texts, sales statement texts and bodies, the rent deposit rules and the
// register of official sources.
#include "bank_vat/official_sources.h"
#include "bank_vat/sales_statements.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"
#include "documents/archive.h"
#include "documents/document_viewer.h"
#include "documents/evidence_upload.h"
#include "documents/rent_deposit.h"
#include "documents/shared.h"
#include "documents/smart_upload.h"
#include "support/fake_platform.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kwantel;

namespace {
// The title doubles as the id, and every entry is BOOKED. A null date or subtitle leaves its key
// out altogether instead of writing a JSON null, which is how the tests get an entry without a
// date.
Json item(const char* title, const char* date, const char* group = "PURCHASES",
          const char* subtitle = nullptr) {
    Json j{{"id", title}, {"group", group}, {"title", title}, {"status", "BOOKED"}};
    if (date)
        j["date"] = date;
    if (subtitle)
        j["subtitle"] = subtitle;
    return j;
}
// Decodes each entry the way the app does, through ArchiveItem::fromJson. The result is
// dereferenced without a check, so pass only entries that decode; lists with stray values go
// through readAnswer, as in archiveAnswer.
std::vector<ArchiveItem> items(const Json& list) {
    std::vector<ArchiveItem> out;
    for (const Json& j : list)
        out.push_back(*ArchiveItem::fromJson(j));
    return out;
}
// Reads the rows back through rowCount and itemAt, so it gives what the model shows after
// filtering, in shown order, and not the list handed to setItems.
QStringList titles(const documents::ArchiveModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.itemAt(i).title;
    return out;
}
} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init and cleanup around every row. A name in
// QFETCH must match an addColumn name and its type. The app language is the one state the tests
// share, and several of them change it on the way.
class DocumentRulesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Expected texts are English unless a test switches the language itself, so each row starts
    // from English whatever ran before it.
    void init() { l10n::appLanguage().set(AppLanguage::en); }
    // Runs after a failed check too. A failing QCOMPARE returns from the test at once, so a test
    // that stopped halfway in Arabic still leaves Dutch behind.
    void cleanup() { l10n::appLanguage().set(AppLanguage::nl); }

    void safeFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "factuur.pdf"
                               << "factuur.pdf";
        // Each separator becomes one underscore, so the three replaced characters leave the length
        // as it was.
        QTest::newRow("slashes and colon") << "a/b\\c:d.pdf"
                                           << "a_b_c_d.pdf";
        // The dots stay. Once the slashes are gone they are ordinary characters inside one name
        // and no longer lead to a parent folder.
        QTest::newRow("path climbing") << "../../etc/passwd"
                                       << ".._.._etc_passwd";
        // A lone dot or two dots name a folder and not a file, and an empty or blank name leaves
        // nothing to save under. All four cases fall back to the same fixed name.
        QTest::newRow("dot") << "."
                             << "document";
        QTest::newRow("dot dot") << ".."
                                 << "document";
        QTest::newRow("empty") << ""
                               << "document";
        QTest::newRow("blanks") << "   "
                                << "document";
        // Line break, tab and the character with code 1 each turn into one underscore; none is
        // dropped, so "a\nb" cannot become "ab".
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x01.pdf") << "a_b_c_.pdf";
        // U+202E turns the reading direction of what follows, so a name could show another
        // extension than it has. The escape takes exactly four hex digits, which keeps the first
        // "e" of "exe" out of it.
        QTest::newRow("right-to-left override") << QString::fromUtf8("fdp.\u202Eexe") << "fdp._exe";
        QTest::newRow("arabic kept") << QString::fromUtf8("عقد.pdf") << QString::fromUtf8("عقد.pdf");
        // The cut falls before the extension: 304 characters come in, and 116 plus the four of
        // ".pdf" make the limit of 120. Cutting at the end would lose the file type.
        QTest::newRow("long keeps extension") << QString(300, QLatin1Char('x')) + QStringLiteral(".pdf")
                                              << QString(116, QLatin1Char('x')) + QStringLiteral(".pdf");
    }
    void safeFileName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(main::safeFileName(name), expected);
        // Checked on every row, not just the long one, so a replacement or fallback may not push a
        // name past the limit. The size counts UTF-16 units, not bytes.
        QVERIFY(main::safeFileName(name).size() <= 120);
    }

    // What a file is handed on as: a file that claims to be a PDF, by its
    // type or by its name, is one, whatever type the service gave it.
    void handedOnType_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handedOn"); // empty: refused
        const QByteArray pdf = "%PDF-1.7";
        const QByteArray html = "<html><body>";
        const QByteArray png = "\x89PNG\r\n\x1a\n";
        QTest::newRow("a PDF typed as one") << pdf << "application/pdf"
                                            << "jaar.pdf"
                                            << "application/pdf";
        // The name alone is claim enough. The bytes bear it out, so the vague type is replaced by
        // the PDF type.
        QTest::newRow("a PDF named as one, typed as any file") << pdf << "application/octet-stream"
                                                               << "huurcontract.pdf"
                                                               << "application/pdf";
        QTest::newRow("named in capitals") << pdf << "application/octet-stream"
                                           << "HUUR.PDF"
                                           << "application/pdf";
        // The type is compared without regard to case and without what follows the semicolon. The
        // name has no extension here, so the type alone makes the claim.
        QTest::newRow("typed in capitals with a parameter") << pdf << "Application/PDF; x=1"
                                                            << "jaar"
                                                            << "application/pdf";
        // A claim the bytes do not bear out is refused outright; the file is not handed on under
        // its vaguer type instead.
        QTest::newRow("a page named as a PDF, typed as any file") << html << "application/octet-stream"
                                                                  << "huurcontract.pdf"
                                                                  << "";
        // Type and bytes agree that this is a picture, yet the name still claims a PDF, and one
        // false claim is enough to refuse.
        QTest::newRow("a picture named as a PDF") << png << "image/png"
                                                  << "scan.pdf"
                                                  << "";
        QTest::newRow("a page typed as a PDF") << html << "application/pdf"
                                               << "jaar"
                                               << "";
        // No bytes means no PDF mark at the start, so an empty file fails its claim like any wrong
        // content.
        QTest::newRow("nothing named as a PDF") << QByteArray() << "application/octet-stream"
                                                << "leeg.pdf"
                                                << "";
        QTest::newRow("a picture as itself") << png << "image/png"
                                             << "scan.png"
                                             << "image/png";
        // Neither type nor name claims a PDF, so the HTML bytes are not held against the type and
        // it passes through unchanged.
        QTest::newRow("any other file keeps its type") << html << "application/octet-stream"
                                                       << "notes.txt"
                                                       << "application/octet-stream";
        // Only the end of the name counts: "a.pdf.txt" ends in .txt and makes no claim.
        QTest::newRow("a name that only holds .pdf") << html << "text/plain"
                                                     << "a.pdf.txt"
                                                     << "text/plain";
    }
    void handedOnType() {
        QFETCH(QByteArray, head);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, handedOn);
        // Stays empty when handedOnType throws, and that equals the empty text that marks a
        // refusal in the table. A throw on a row that should pass therefore fails at the last
        // compare, and a refusal must also carry the exact message checked in the catch.
        QString got;
        try {
            got = documents::handedOnType(head, type, name);
        } catch (const Failure& e) {
            QCOMPARE(e.printed(), QStringLiteral("Exception: The service did not send a PDF file."));
        }
        QCOMPARE(got, handedOn);
    }

    void documentPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::newRow("document") << "/documents/55" << true;
        QTest::newRow("payslip") << "/payroll/slips/9/pdf" << true;
        QTest::newRow("no leading slash") << "documents/55" << false;
        QTest::newRow("empty") << "" << false;
        // A step up would leave /documents for another part of the service, so the path is refused
        // and not resolved.
        QTest::newRow("climbs") << "/documents/../admin" << false;
        // A query or fragment makes the whole path invalid; it is not cut back to /documents/55.
        QTest::newRow("query") << "/documents/55?x=1" << false;
        QTest::newRow("fragment") << "/documents/55#a" << false;
        QTest::newRow("backslash") << "/documents\\55" << false;
        // The break sits at the very end on purpose: a regular expression closed with a plain $
        // would still match just before it.
        QTest::newRow("line break") << "/documents/55\n" << false;
        QTest::newRow("full address") << "//evil.example/x" << true;
    }
    void documentPath() {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(documents::validDocumentPath(path), valid);
    }

    void monthHeader_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("nl");
        QTest::newRow("march") << "2024-03-15"
                               << "March 2024"
                               << "maart 2024";
        QTest::newRow("december") << "2023-12-01"
                                  << "December 2023"
                                  << "december 2023";
        // Year and month are enough, so seven characters already make a heading.
        QTest::newRow("month only") << "2024-07"
                                    << "July 2024"
                                    << "juli 2024";
        // Six characters fall short of the "2024-03" form, so this counts as no date and is not
        // read as March.
        QTest::newRow("too short") << "2024-3"
                                   << "No date"
                                   << "Geen datum";
        // A null QString stands for a missing date; the test turns it into an empty optional. An
        // empty but non-null text would be passed on as a date.
        QTest::newRow("none") << QString() << "No date"
                              << "Geen datum";
        // A month that is not a number falls back to January in both languages, which differs from
        // the out-of-range numbers below.
        QTest::newRow("not digits") << "2024-ab-01"
                                    << "January 2024"
                                    << "januari 2024";
        // A number outside 1 to 12 has no month name, so the first seven characters of the date
        // are shown, the same in every language.
        QTest::newRow("month 13") << "2024-13-01"
                                  << "2024-13"
                                  << "2024-13";
        QTest::newRow("month 00") << "2024-00-10"
                                  << "2024-00"
                                  << "2024-00";
    }
    void monthHeader() {
        QFETCH(QString, date);
        QFETCH(QString, en);
        QFETCH(QString, nl);
        const std::optional<QString> d = date.isNull() ? std::nullopt : std::optional<QString>(date);
        QCOMPARE(archive_page::monthHeader(d), en);
        // The same date is asked again after the switch, so the heading has to follow the language
        // at the moment of the call.
        l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(archive_page::monthHeader(d), nl);
    }

    void archiveSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << ""
                                    << "ALL" << QStringList{"Makro", "Shell", "Loonstrook", "Huur"};
        // The query is trimmed and compared without regard to case: "  MAKRO " finds "Makro".
        QTest::newRow("case-blind with blanks") << "  MAKRO "
                                                << "ALL" << QStringList{"Makro"};
        // The date is searched as the service wrote it. Makro and Shell are dated 2024-03,
        // Loonstrook is from February and Huur has no date to match.
        QTest::newRow("a month") << "2024-03"
                                 << "ALL" << QStringList{"Makro", "Shell"};
        QTest::newRow("subtitle") << "f-77"
                                  << "ALL" << QStringList{"Shell"};
        // Both March entries stand under "March 2024", yet the word finds nothing. Searching
        // headings would make results depend on the app language.
        QTest::newRow("heading is not searched") << "march"
                                                 << "ALL" << QStringList{};
        QTest::newRow("group") << ""
                               << "PAYROLL" << QStringList{"Loonstrook"};
        // Both filters must pass: the text keeps Makro and Shell, and the group then leaves Shell.
        QTest::newRow("group and text") << "2024-03"
                                        << "RECEIPTS" << QStringList{"Shell"};
        // A known group without entries gives an empty list; it does not fall back to showing
        // everything.
        QTest::newRow("empty group") << ""
                                     << "OFFICIAL" << QStringList{};
    }
    void archiveSearch() {
        QFETCH(QString, query);
        QFETCH(QString, group);
        QFETCH(QStringList, expected);
        documents::ArchiveModel model;
        // Makro and Huur take the default group PURCHASES, and Huur has no date. The filters are
        // set after the entries, so they must also work on what the model already holds.
        model.setItems(
            items(Json::array({item("Makro", "2024-03-02"), item("Shell", "2024-03-20", "RECEIPTS", "F-77"),
                               item("Loonstrook", "2024-02-28", "PAYROLL"), item("Huur", nullptr)})));
        model.setGroup(group);
        model.setQuery(query);
        QCOMPARE(titles(model), expected);
    }

    void monthRuns() {
        // One heading per run of a month, in the service's order.
        documents::ArchiveModel model;
        // Eight entries make six runs. The entries a and b share March, c breaks the run, and d
        // opens March again. The unreadable month of e reads as January, so f joins its run
        // although their date texts differ. The undated g and the month 13 of h each stand alone.
        model.setItems(
            items(Json::array({item("a", "2024-03-02"), item("b", "2024-03-20"), item("c", "2024-02-01"),
                               item("d", "2024-03-05"), item("e", "2024-ab-01"), item("f", "2024-01-09"),
                               item("g", nullptr), item("h", "2024-13-01")})));
        // March appears twice because entries are neither sorted nor merged by month; a heading
        // follows from the entry just before it.
        QCOMPARE(model.headings(), (QStringList{"March 2024", "February 2024", "March 2024", "January 2024",
                                                "No date", "2024-13"}));
        // A heading belongs to the first row of its run: row 0 opens March, and row 1 continues
        // it.
        QVERIFY(model.headingAbove(0));
        QVERIFY(!model.headingAbove(1));
        // Filtering recomputes where the headings go.
        model.setGroup(QStringLiteral("PURCHASES"));
        // Just one title holds a "d". Every entry also has the status BOOKED, which a case-blind
        // search would match, so the single heading shows that the status is not searched either.
        model.setQuery(QStringLiteral("d"));
        QCOMPARE(model.headings(), QStringList{"March 2024"});
    }

    void archiveAnswer() {
        // Four values stand in the list, but 5 and "text" are no entries. They are skipped without
        // spoiling the two good ones beside them.
        const Json answer{{"items", Json::array({item("a", "2024-01-01"), 5, "text", item("b", nullptr)})},
                          {"counts", Json{{"PURCHASES", 2}}}};
        const auto decoded = archive_page::readAnswer(answer);
        QCOMPARE(int(decoded.items.size()), 2);
        QCOMPARE(json::integer(decoded.counts, "PURCHASES"), 2);
        // Missing counts are read as empty, while the two answers below fail: one is not an
        // object, and the other holds a number where the list should be.
        QVERIFY(archive_page::readAnswer(Json{{"items", Json::array()}}).counts.empty());
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, archive_page::readAnswer(Json::array()));
        QVERIFY_THROWS_EXCEPTION(kwantel::Failure, archive_page::readAnswer(Json{{"items", 3}}));
        // An amount of zero is a real amount and must stay apart from no amount, so the optional
        // holds 0 here and is empty in the next check. An entry needs neither date nor group to
        // decode.
        const ArchiveItem amount = *ArchiveItem::fromJson(Json{{"title", "x"}, {"amountCents", 0}});
        QCOMPARE(amount.amountCents, std::optional<std::int64_t>(0));
        QVERIFY(!ArchiveItem::fromJson(Json{{"title", "x"}})->amountCents);
    }

    void groupLabels() {
        QCOMPARE(archive_page::archiveGroupLabel("PAYROLL"), QStringLiteral("Staff"));
        QCOMPARE(archive_page::archiveGroupLabel("OFFICIAL"), QStringLiteral("Official letters"));
        QCOMPARE(archive_page::archiveGroupLabel("ALL"), QStringLiteral("All"));
        // A group code the app does not know reads as "All"; the raw code never reaches the screen
        // here.
        QCOMPARE(archive_page::archiveGroupLabel("WHATEVER"), QStringLiteral("All"));
        QCOMPARE(archive_page::statusLabel("TO_REVIEW"), QStringLiteral("To check"));
        QCOMPARE(archive_page::statusLabel("ARCHIVED"), QStringLiteral("Filed"));
    }

    void evidenceCounts() {
        // Six papers, the last without a kind. The OTHER count below stays at 1, so a paper
        // without a kind is not taken for other paperwork.
        const Json received =
            Json::array({Json{{"kind", "OTHER"}}, Json{{"kind", "TAX_LETTER"}}, Json{{"kind", "TAX_LETTER"}},
                         Json{{"kind", "LEASE_CONTRACT"}}, Json{{"kind", "YEAR_ACCOUNTS"}}, Json{{"id", 4}}});
        QCOMPARE(documents::receivedCount(received, "TAX_LETTER"), 2);
        // No paper here has this kind, yet the row counts one: it takes in papers filed under
        // another kind.
        QCOMPARE(documents::receivedCount(received, "ACCOUNTANT_EXPORT"), 1);
        QCOMPARE(documents::receivedCount(received, "OTHER"), 1);
        QCOMPARE(documents::receivedCount(received, "VAT_RETURN"), 0);
        int total = 0;
        // ACCOUNTANT_EXPORT is left out because its row counts papers of another kind. What
        // remains is two tax letters and one other paper, 3 of the 6 received.
        for (const QString& code : documents::documentKinds())
            if (code != QLatin1String("ACCOUNTANT_EXPORT"))
                total += documents::receivedCount(received, code);
        QCOMPARE(total, 3); // a lease and year accounts count on no row
        QCOMPARE(home_tiles::evidenceTitle("VAT_RECEIPT"), QStringLiteral("VAT receipts"));
        QCOMPARE(home_tiles::evidenceTitle("OTHER"), QStringLiteral("Other paperwork"));
        QCOMPARE(home_tiles::evidenceTitle(""), QStringLiteral("Other paperwork"));
    }

    void pickedFileSizeChecked() {
        // The folder and what is in it are removed when this object goes out of scope, also when a
        // check fails halfway.
        QTemporaryDir dir;
        const QString path = dir.filePath("big.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. Resizing sets the
        // length without building that much content in memory.
        QVERIFY(f.resize(main::kMaxEvidenceBytes + 1));
        f.close();
        // Said to be small but grown on disk: refused before reading it all.
        QVERIFY_THROWS_EXCEPTION(
            kwantel::Failure, documents::readPicked({path, "big.pdf", 100}, main::kMaxEvidenceBytes, false));
        // A file that claims to be too large is refused without opening it.
        QVERIFY_THROWS_EXCEPTION(
            kwantel::Failure,
            documents::readPicked({dir.filePath("absent.pdf"), "absent.pdf", main::kMaxEvidenceBytes + 1},
                                  main::kMaxEvidenceBytes, false));
        // The limit depends on both the extension and the kind. A CSV gets its own limit as a bank
        // statement, also when written .CSV, but as a tax letter it falls under the general one.
        QCOMPARE(documents::pickLimit("a.CSV", "BANK_STATEMENT"), main::kMaxCsvEvidenceBytes);
        QCOMPARE(documents::pickLimit("a.csv", "TAX_LETTER"), main::kMaxEvidenceBytes);
    }

    void placeText_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        // The error text is shown as it came, before any route is looked at. A raw string ends at
        // the first bracket followed by a quote, so keep the full stop after "(500)" or the
        // literal breaks off there.
        QTest::newRow("failure")
            << R"({"error":"Exception: This file could not be saved (500).","name":"a.pdf"})"
            << "Exception: This file could not be saved (500).";
        QTest::newRow("zip processing")
            << R"({"route":"ZIP","state":"PROCESSING","count":12})"
            << "ZIP with 12 files: the app is sorting them in the background. Check My "
               "books shortly.";
        // The results list holds two entries while count says 3, so the number shown comes from
        // count and not from the length of the list.
        QTest::newRow("zip sorted")
            << R"({"route":"ZIP","count":3,"results":[{"route":"BANK"},{"route":"INVOICE"}]})"
            << "3 files from the ZIP sorted.";
        // The unsupported files are counted from the results, but the total stays 3 and is not
        // lowered to the one file that remains.
        QTest::newRow("zip unsupported")
            << R"({"route":"ZIP","count":3,"results":[{"route":"UNSUPPORTED"},{"route":"UNSUPPORTED"}]})"
            << "3 files from the ZIP sorted, 2 not supported.";
        QTest::newRow("wages") << R"({"route":"WAGES","people":4,"months":3})"
                               << "Wage list: 4 people in 3 months. Confirm it in My books › Questions.";
        // The mere presence of wageList decides, even when it is empty; the route OTHER would
        // otherwise lead to the "Filed under" text.
        QTest::newRow("payslips") << R"({"route":"OTHER","wageList":{}})"
                                  << "Payslips read: confirm them in My books › Questions.";
        // Route and newCount would also fit the bank text with 4 new entries. Partners must be
        // tested first, and an empty list is enough.
        QTest::newRow("partners before bank")
            << R"({"route":"BANK","partners":[],"newCount":4})"
            << "KVK extract: the partners are ready in My books › Questions.";
        QTest::newRow("bank") << R"({"route":"BANK","newCount":14})"
                              << "Bank statement: 14 new entries read.";
        QTest::newRow("invoice") << R"({"route":"INVOICE"})"
                                 << "Purchase invoice: ready to check and book.";
        QTest::newRow("sales") << R"({"salesStatement":{"state":"PROPOSED"}})"
                               << "Sales read: ready to book in Documents.";
        QTest::newRow("sales export") << R"({"evidenceKind":"SALES_EXPORT"})"
                                      << "Filed under: Sales";
        QTest::newRow("kind") << R"({"evidenceKind":"TAX_LETTER"})"
                              << "Filed under: Belastingdienst letters";
        // An empty answer still gets a text: a missing kind is named like the kind OTHER.
        QTest::newRow("no kind") << R"({})"
                                 << "Filed under: Other paperwork";
    }
    void placeText() {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        QCOMPARE(smart_upload::placeText(json::parse(result.toUtf8())), expected);
    }

    // Counts take the form of their number in every language.
    void placeTextCounts_data() {
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected");
        using kwantel::AppLanguage;
        QTest::newRow("nl one file") << AppLanguage::nl << R"({"route":"ZIP","count":1})"
                                     << "1 bestand uit de zip gesorteerd.";
        QTest::newRow("nl files") << AppLanguage::nl << R"({"route":"ZIP","count":3})"
                                  << "3 bestanden uit de zip gesorteerd.";
        QTest::newRow("en one file") << AppLanguage::en << R"({"route":"ZIP","count":1})"
                                     << "1 file from the ZIP sorted.";
        // The pronoun follows the number as well: "sorting it" for 1 file, against "sorting them"
        // for the 12 files in placeText_data.
        QTest::newRow("en one file sorting")
            << AppLanguage::en << R"({"route":"ZIP","state":"PROCESSING","count":1})"
            << "ZIP with 1 file: the app is sorting it in the background. Check My books shortly.";
        QTest::newRow("en one new bank line") << AppLanguage::en << R"({"route":"BANK","newCount":1})"
                                              << "Bank statement: 1 new entry read.";
        QTest::newRow("en one person, one month")
            << AppLanguage::en << R"({"route":"WAGES","people":1,"months":1})"
            << "Wage list: 1 person in 1 month. Confirm it in My books › Questions.";
        QTest::newRow("en people and months")
            << AppLanguage::en << R"({"route":"WAGES","people":4,"months":12})"
            << "Wage list: 4 people in 12 months. Confirm it in My books › Questions.";
        // Arabic writes one and two as word forms without a digit, and from eleven the number
        // returns with another form of the noun. A plain choice between singular and plural would
        // get these rows wrong.
        QTest::newRow("ar one file") << AppLanguage::ar << R"({"route":"ZIP","count":1})"
                                     << QString::fromUtf8("تم فرز ملف واحد من ملف ZIP.");
        QTest::newRow("ar two files") << AppLanguage::ar << R"({"route":"ZIP","count":2})"
                                      << QString::fromUtf8("تم فرز ملفين من ملف ZIP.");
        QTest::newRow("ar eleven files") << AppLanguage::ar << R"({"route":"ZIP","count":11})"
                                         << QString::fromUtf8("تم فرز 11 ملفًا من ملف ZIP.");
        // A count that is no number is shown as it is and takes the plural form, so the sentence
        // still reads.
        QTest::newRow("nl count as text") << AppLanguage::nl << R"({"route":"ZIP","count":"veel"})"
                                          << "veel bestanden uit de zip gesorteerd.";
        QTest::newRow("nl one person, one month")
            << AppLanguage::nl << R"({"route":"WAGES","people":1,"months":1})"
            << "Loonlijst: 1 persoon in 1 maand. Bevestig die in Mijn boeken › Vragen.";
        // Each count picks its own form within one sentence: the people take the dual, and the 3
        // months take a plural with the digit.
        QTest::newRow("ar two people, three months")
            << AppLanguage::ar << R"({"route":"WAGES","people":2,"months":3})"
            << QString::fromUtf8("كشف الأجور: شخصان في 3 أشهر. أكّده في دفاتري › الأسئلة.");
        QTest::newRow("nl one bank line") << AppLanguage::nl << R"({"route":"BANK","newCount":1})"
                                          << "Bankafschrift: 1 nieuwe regel gelezen.";
    }
    void placeTextCounts() {
        QFETCH(kwantel::AppLanguage, language);
        QFETCH(QString, result);
        QFETCH(QString, expected);
        // Overrides the English that init has set, for this row only. The text is built before the
        // language goes back and compared after it, so a failing compare does not leave the row's
        // language switched on.
        kwantel::l10n::appLanguage().set(language);
        const QString shown = smart_upload::placeText(json::parse(result.toUtf8()));
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QCOMPARE(shown, expected);
    }

    void detailText_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("expected"); // null: none
        // A failed upload has no second line; placeText already shows the error itself.
        QTest::newRow("failure") << R"({"error":"x","name":"a"})" << QString();
        QTest::newRow("no sort") << R"({"route":"INVOICE"})"
                                 << "Not recognised automatically; kept under other.";
        // The parts come in a fixed order, joined by a middle dot: title, period, amount, due
        // date, then what was filled in. Known codes get a text, and an unknown one such as
        // OTHER_CODE is shown as it is.
        QTest::newRow("everything")
            << R"({"sort":{"title":"Aanslag","periodStart":"2024-01-01","periodEnd":"2024-03-31","amountDue":"120.50","dueDate":"2024-05-01"},"filled":["WAGE_TAX_NUMBER","VAT_PERIOD","OTHER_CODE"]})"
            << "Aanslag · 2024-01-01 – 2024-03-31 · € 120.50 · due 2024-05-01 · payroll tax number filled in "
               "· VAT "
               "period noted · OTHER_CODE";
        // A period needs both ends, so the lone start date is dropped. The amount may be a number
        // as well as text and is shown as sent, without added decimals.
        QTest::newRow("half a period") << R"({"sort":{"periodStart":"2024-01-01","amountDue":7}})"
                                       << "€ 7";
        // A sort that is present but empty gives an empty text. The "Not recognised" line is for
        // answers with no sort at all.
        QTest::newRow("empty sort") << R"({"sort":{}})"
                                    << "";
    }
    void detailText() {
        QFETCH(QString, result);
        QFETCH(QString, expected);
        const auto got = smart_upload::detailText(json::parse(result.toUtf8()));
        if (expected.isNull())
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(QStringLiteral("<none>")), expected);
    }

    void salesTexts() {
        QCOMPARE(sales_statements::euro(Json()), QStringLiteral("–"));
        // The program's one money form; what is no amount keeps its text.
        QCOMPARE(sales_statements::euro(Json(12.5)), QStringLiteral("€ 12,50"));
        QCOMPARE(sales_statements::euro(Json("1234.00")), QStringLiteral("€ 1.234,00"));
        // Three decimals make no amount in cents. The value is neither rounded to 12,35 nor read
        // as twelve thousand; its digits stay and the point becomes a comma.
        QCOMPARE(sales_statements::euro(Json("12.345")), QStringLiteral("€ 12,345"));
        QCOMPARE(sales_statements::checkText("CHANNEL_TOTAL_MISMATCH"),
                 QStringLiteral("Cash, card and online do not add up"));
        // An unknown check code is shown as itself, so a check new to the service still says
        // something on screen.
        QCOMPARE(sales_statements::checkText("SOMETHING_NEW"), QStringLiteral("SOMETHING_NEW"));
        QCOMPARE(sales_statements::correctableFields("TILL_REPORT").size(), 3);
        QCOMPARE(sales_statements::correctableFields("PLATFORM_PAYOUT").size(), 10);
        // A form field gets the bare number with a decimal comma: no euro sign and no padding to
        // 12,50, unlike euro above.
        QCOMPARE(sales_statements::prefill(Json{{"gross9", 12.5}}, "gross9"), QStringLiteral("12,5"));
        QCOMPARE(sales_statements::prefill(Json::object(), "gross9"), QString());
        const Json body =
            sales_statements::correctionBody(sales_statements::correctableFields("TILL"),
                                             {{"grossTotal", " 12,50 "}, {"gross9", ""}, {"gross21", "3.5"}});
        // Blanks are trimmed and the comma becomes a point. An emptied field is sent as null and
        // keeps its key, so the answer tells a cleared figure from one left out. The amounts stay
        // text, and 3.5 is not padded.
        QCOMPARE(body, (Json{{"grossTotal", "12.50"}, {"gross9", nullptr}, {"gross21", "3.5"}}));
        // A platform payout without result.
        const auto rows = sales_statements::figures(Json{{"kind", "PLATFORM_PAYOUT"}});
        // Without a result the rows still appear, with a dash for every figure, so the fees row
        // shows one dash on each side of the plus.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].second, QStringLiteral("–"));
        QCOMPARE(rows[1].first, QStringLiteral("Platform fees + VAT"));
        QCOMPARE(rows[1].second, QStringLiteral("– + –"));
        QCOMPARE(rows[2].first, QStringLiteral("Paid out"));
        // A period without an end shows a question mark there instead of losing the whole period.
        QCOMPARE(sales_statements::title(Json{{"platform", "Thuisbezorgd"}, {"periodFrom", "2024-03-01"}}),
                 QStringLiteral("Thuisbezorgd · 2024-03-01 – ?"));
        const auto till = sales_statements::figures(
            Json{{"kind", "TILL_REPORT"},
                 {"result", Json{{"grossTotal", "100.00"},
                                 {"gross9", "60.00"},
                                 {"channels", Json::array({Json{{"channel", "Pin"}, {"total", "70.5"}},
                                                           Json{{"channel", "Contant"}}})}}}});
        // Two fixed rows come first and then one per channel. The missing gross21 leaves a dash
        // beside € 60,00, channel names are indented by two blanks, and Contant keeps its row
        // although it has no total.
        QCOMPARE(till.size(), 4);
        QCOMPARE(till[1].second, QStringLiteral("€ 60,00 / –"));
        QCOMPARE(till[2], (QPair<QString, QString>{"  Pin", "€ 70,50"}));
        QCOMPARE(till[3].second, QStringLiteral("–"));
    }

    void depositClassification_data() {
        // The amount is written as JSON text, so one column can hold numbers, quoted text and
        // null.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("refund");
        QTest::newRow("money in") << "150000" << true;
        QTest::newRow("one cent in") << "1" << true;
        // Only money coming in is a refund, so the line lies between 0 and 1 cent.
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("money out") << "-150000" << false;
        QTest::newRow("text amount") << "\"2500\"" << true;
        // Cents must be whole: 12.5 is not cut down to 12, which would have counted as money in.
        QTest::newRow("fraction") << "12.5" << false;
        QTest::newRow("unreadable") << "\"abc\"" << false;
        QTest::newRow("absent") << "null" << false;
    }
    void depositClassification() {
        QFETCH(QString, amount);
        QFETCH(bool, refund);
        QCOMPARE(rent_deposit::isRefund(Json{{"amount_cents", json::parse(amount.toUtf8())}}), refund);
    }

    void depositConfirm_data() {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<QString>("lease");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("firstRefund");
        QTest::addColumn<QString>("old");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("allowed");
        // This row passes every condition. The refusals after it, down to "busy", each change one
        // value of it, so each shows that its condition blocks the booking by itself.
        QTest::newRow("payment confirmed")
            << qint64(-150000) << true << "8" << true << false << "" << true << false << true;
        QTest::newRow("not eligible")
            << qint64(-150000) << false << "8" << true << false << "" << true << false << false;
        QTest::newRow("not confirmed")
            << qint64(-150000) << true << "8" << false << false << "" << true << false << false;
        QTest::newRow("no lease") << qint64(-150000) << true << "" << true << false << "" << true << false
                                  << false;
        // The list in the test holds only lease 8. An id that is filled in but not on that list is
        // no better than none.
        QTest::newRow("lease not listed")
            << qint64(-150000) << true << "99" << true << false << "" << true << false << false;
        QTest::newRow("not owner") << qint64(-150000) << true << "8" << true << false << "" << false << false
                                   << false;
        QTest::newRow("busy") << qint64(-150000) << true << "8" << true << false << "" << true << true
                              << false;
        // The old amount is empty, yet booking is allowed: it is asked for only when firstRefund
        // is set.
        QTest::newRow("refund") << qint64(150000) << true << "8" << true << false << "" << true << false
                                << true;
        // The old amount is typed in euros and the movement is in cents: 1500 euros is 150000
        // cents, and a deposit may be paid back in full.
        QTest::newRow("first refund, equal")
            << qint64(150000) << true << "8" << true << true << "1500" << true << false << true;
        QTest::newRow("first refund, more")
            << qint64(150000) << true << "8" << true << true << "2000,00" << true << false << true;
        // One cent short: 1499,99 is 149999 cents, less than the 150000 coming back, and a refund
        // cannot exceed the deposit once paid.
        QTest::newRow("first refund, less")
            << qint64(150000) << true << "8" << true << true << "1499,99" << true << false << false;
        QTest::newRow("first refund, empty")
            << qint64(150000) << true << "8" << true << true << "" << true << false << false;
        // The movement is just 1 euro in these rows, so the old amount would be high enough by
        // value; it is the way of writing that gets refused. A point followed by a comma is not
        // read as thousands.
        QTest::newRow("thousands separator")
            << qint64(100) << true << "8" << true << true << "2.000,00" << true << false << false;
        QTest::newRow("three decimals")
            << qint64(100) << true << "8" << true << true << "2,001" << true << false << false;
        // Worth 2000 euros when read as a number, so its length alone refuses it, leading zeros
        // included.
        QTest::newRow("longer than 16")
            << qint64(100) << true << "8" << true << true << "00000000000002000" << true << false << false;
        QTest::newRow("zero old amount")
            << qint64(100) << true << "8" << true << true << "0" << true << false << false;
    }
    void depositConfirm() {
        QFETCH(qint64, amount);
        QFETCH(bool, eligible);
        QFETCH(QString, lease);
        QFETCH(bool, confirmed);
        QFETCH(bool, firstRefund);
        QFETCH(QString, old);
        QFETCH(bool, owner);
        QFETCH(bool, busy);
        QFETCH(bool, allowed);
        const Json movement{{"id", 3}, {"amount_cents", amount}, {"leaseDepositEligible", eligible}};
        rent_deposit::Decision d;
        // An empty column leaves leaseId unset, as when no lease has been chosen; it does not
        // store an empty id.
        if (!lease.isEmpty())
            d.leaseId = lease;
        d.confirmed = confirmed;
        d.firstRefund = firstRefund;
        d.oldAmount = old;
        // The lease id is a number here and text in the decision, so canBook has to match 8 with
        // "8".
        const Json leases = Json::array({Json{{"id", 8}, {"kind", "LEASE_CONTRACT"}}});
        QCOMPARE(rent_deposit::canBook(movement, d, leases, owner, busy), allowed);
    }

    void depositBody() {
        rent_deposit::Decision d;
        d.leaseId = QStringLiteral("8");
        d.confirmed = true;
        // The sign picks the category: money out is a payment. Neither opening key is sent, since
        // firstRefund is not set.
        QCOMPARE(rent_deposit::bookBody(Json{{"amount_cents", -5000}}, d),
                 (Json{{"category", "RENT_DEPOSIT_PAYMENT"},
                       {"leaseEvidenceId", "8"},
                       {"confirmRefundableDeposit", true}}));
        d.firstRefund = true;
        d.oldAmount = QStringLiteral("7,5");
        // The same decision now covers a first refund, which adds the two opening keys. The typed
        // "7,5" goes out as "7.50", with a point and two decimals.
        QCOMPARE(rent_deposit::bookBody(Json{{"amount_cents", 500}}, d),
                 (Json{{"category", "RENT_DEPOSIT_REFUND"},
                       {"leaseEvidenceId", "8"},
                       {"confirmRefundableDeposit", true},
                       {"openingDepositAmount", "7.50"},
                       {"confirmOpeningDeposit", true}}));
        // Cents to euros with a point and no thousands separator, a form canBook also accepts as
        // old amount; "2.000,00" would be refused there.
        QCOMPARE(rent_deposit::openingAmountText(200000), QStringLiteral("2000.00"));
        QCOMPARE(rent_deposit::leaseFileName("a/b\\c:d.pdf"), QStringLiteral("a_b_c_d.pdf"));
        // An empty name falls back to a word of its own here, not to the "document" of
        // safeFileName.
        QCOMPARE(rent_deposit::leaseFileName(""), QStringLiteral("huurcontract"));
    }

    void officialSources() {
        const auto& rows = official_sources::officialSources();
        // Number and order are both fixed by this test: adding, removing or moving a source at
        // either end means changing these lines too.
        QCOMPARE(int(rows.size()), 17);
        QCOMPARE(rows.front().first, QStringLiteral("KVK_EXTRACT"));
        QCOMPARE(rows.back().first, QStringLiteral("KOR"));
        for (const char* code : {"TAX_LETTER", "VAT_RETURN", "VAT_RECEIPT", "PAYROLL_RETURN",
                                 "BANK_STATEMENT", "ACCOUNTANT_EXPORT", "KVK_EXTRACT"})
            QVERIFY2(official_sources::hasOfficialSource(code), code);
        // Papers without an issuing office have no source, so callers must ask hasOfficialSource
        // before they rely on find.
        QVERIFY(!official_sources::hasOfficialSource("OTHER"));
        QVERIFY(!official_sources::hasOfficialSource("LEASE_CONTRACT"));
        for (const auto& [code, row] : rows) {
            QVERIFY2(!row.title().isEmpty(), qPrintable(code));
            QVERIFY2(!row.steps().isEmpty(), qPrintable(code));
            // No source in the register may ask for a DigiD login; a new row that does so fails
            // here with its code.
            QVERIFY2(row.login != SourceLogin::digid, qPrintable(code));
            // Every text exists in all three languages.
            const QString english = row.title();
            const qsizetype steps = row.steps().size();
            for (AppLanguage language : {AppLanguage::nl, AppLanguage::ar}) {
                l10n::appLanguage().set(language);
                QVERIFY(!row.title().isEmpty());
                QCOMPARE(row.steps().size(), steps);
            }
            // Arabic must differ from English, which catches a text copied over untranslated.
            // Dutch is checked only for being there and for having as many steps.
            l10n::appLanguage().set(AppLanguage::ar);
            QVERIFY2(row.title() != english, qPrintable(code));
            // Needed before the next row, whose title is read as the English one at the top of the
            // loop.
            l10n::appLanguage().set(AppLanguage::en);
        }
        const OfficialSource* vat = official_sources::find("VAT_RECEIPT");
        QVERIFY(vat->link.endsWith(QLatin1String("/mbd-pmb/")));
        QCOMPARE(vat->buttonLabel(), QStringLiteral("Open Mijn Belastingdienst Zakelijk"));
        // A source may exist without a link: BANK_STATEMENT passes hasOfficialSource above but has
        // no address of its own, and the banks form a separate list.
        QVERIFY(official_sources::find("BANK_STATEMENT")->link.isEmpty());
        QCOMPARE(official_sources::banks().size(), 7);
    }

    void mailto() {
        const OfficialSource* row = official_sources::find("YEAR_ACCOUNTS");
        QCOMPARE(row->login, SourceLogin::accountant);
        QVERIFY(row->link.startsWith(
            QLatin1String("mailto:?subject=Overdracht%20administratie%20naar%20Kwantel&body=")));
        // Comma, line break and blank are percent-encoded as %2C, %0A and %20. A plus sign for a
        // blank would show up as a plus in many mail programs.
        QVERIFY(row->link.contains(QLatin1String("Beste%2C%0A%0AIk%20stap%20over")));
        QVERIFY(row->link.contains(QLatin1String("(of%20het%20concept)")));
        // The ó is encoded as its two UTF-8 bytes, C3 and B3. Either of the two letters may hold
        // the word.
        QVERIFY(row->link.contains(QLatin1String("v%C3%B3%C3%B3r")) ||
                official_sources::find("TRIAL_BALANCE")->link.contains(QLatin1String("v%C3%B3%C3%B3r")));
        // Brackets, quote and the other marks stay as they are, but & and = must be encoded: a
        // bare & would end the body and start a new field of the link.
        QCOMPARE(official_sources::mailtoLink("a b", "!*'()~-_.&="),
                 QStringLiteral("mailto:?subject=a%20b&body=!*'()~-_.%26%3D"));
        // The e-mail stays Dutch in every language.
        l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(official_sources::find("YEAR_ACCOUNTS")->link, row->link);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included after it, as
// the last line does. Without that include the meta-object code is missing at link time.
KWANTEL_TEST(DocumentRulesTest)
#include "test_document_rules.moc"
