// The payroll screens' rules, without screens.
#include "core/errors.h"
#include "core/json.h"
#include "core/l10n.h"
#include "core/numbers.h"
#include "documents/document_viewer.h"
#include "payroll/filing_guide.h"
#include "payroll/hirers.h"
#include "payroll/payroll_page.h"
#include "payroll/run_page.h"
#include "payroll/sector_agreement.h"
#include "payroll/settings_page.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::AppLanguage;
using kwantel::Json;
namespace pr = kwantel::payroll;

namespace {
// Checks the payroll functions by plain calls: a test passes in text, JSON or a date and compares
// what comes back, without opening a page or scripting a service. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. Refused or missing results
// are folded into a negative number, so one column can hold both outcomes. The app language is
// global state shared by the tests; those that compare English text hold an English object, which
// must stay alive until the last text is read.
struct English {
    English() { kwantel::l10n::appLanguage().set(AppLanguage::en); }
    // Restoring in the destructor also covers a failed QCOMPARE, which returns from the test
    // early. Dutch is set outright rather than the language from before, so an inner English
    // object would end the outer one's effect.
    ~English() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }
};
} // namespace

// Keeps no fields, so the tests can run alone or in another order; the app language is the one
// thing a test could leave behind for the next.
class PayrollRulesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Employee and run statuses go through the same function, so one set of codes has to serve
    // both.
    void statusLabels() {
        English en;
        QCOMPARE(pr::statusText("ACTIVE"), QStringLiteral("Employed"));
        QCOMPARE(pr::statusText("ENDED"), QStringLiteral("Left"));
        QCOMPARE(pr::statusText("POSTED"), QStringLiteral("Posted"));
        QCOMPARE(pr::statusText("REVERSED"), QStringLiteral("Replaced"));
        QCOMPARE(pr::statusText("DRAFT"), QStringLiteral("Draft"));
        // An unknown status is expected to read as a draft, not as its raw code.
        QCOMPARE(pr::statusText("SOMETHING"), QStringLiteral("Draft"));
    }

    // The premiums are read as every payroll amount is (euroCents), and
    // their sum never wraps around.
    void premiumSum_data() {
        QTest::addColumn<QByteArray>("totals");
        QTest::addColumn<qint64>("sum"); // -1: no amount
        // 1000 + 2000 + 50 = 3050; the two premiums that are absent simply add nothing.
        QTest::newRow("worked example")
            << QByteArray(R"({"awf": 1000, "aof": 2000, "wko": 50})") << qint64(3050);
        // The five premiums give 1 + 2 + 3 + 4 + 5 = 15; counting gross as well would give 114.
        QTest::newRow("other totals left out")
            << QByteArray(R"({"awf": 1, "aof": 2, "whk": 3, "wko": 4, "zvw": 5, "gross": 99})") << qint64(15);
        // No premiums at all is a sum of 0, which differs from -1, the sign that there is no
        // amount.
        QTest::newRow("none") << QByteArray("{}") << qint64(0);
        QTest::newRow("a text amount counts") << QByteArray(R"({"awf": "1000", "zvw": 7})") << qint64(1007);
        // 12.5 rounds up to 13 and 0.4 down to 0. Adding first gives 12.9, which also rounds to
        // 13, so this row rules out cutting off decimals but not either order of rounding.
        QTest::newRow("a fraction rounds") << QByteArray(R"({"awf": 12.5, "zvw": 0.4})") << qint64(13);
        QTest::newRow("overflow") << QByteArray(R"({"awf": 9223372036854775807, "aof": 9223372036854775807})")
                                  << qint64(-1);
    }
    void premiumSum() {
        QFETCH(QByteArray, totals);
        QFETCH(qint64, sum);
        const std::optional<std::int64_t> read = pr::premiumSum(kwantel::json::parse(totals));
        // No row expects a real sum of -1, so an empty result cannot be mistaken for an amount.
        QCOMPARE(read.value_or(-1), sum);
    }

    // The chooser opens on the month before today; only months of the
    // table year are offered, so after that year nothing is selected.
    void monthChooserSelectsByDate_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("preselected");
        QTest::addColumn<int>("row");
        // The chooser lists the newest month first, so the row is 12 minus the month: January
        // gives 11, November 1, December 0.
        QTest::newRow("February 2026") << QDate(2026, 2, 14) << "2026-01" << 11;
        // November has no 31st, so the day of the month must not push the result back into
        // December.
        QTest::newRow("December 2026") << QDate(2026, 12, 31) << "2026-11" << 1;
        // The month before January lies in the previous year, which the chooser does not offer,
        // hence row -1.
        QTest::newRow("January 2026") << QDate(2026, 1, 1) << "2025-12" << -1;
        QTest::newRow("January 2027") << QDate(2027, 1, 10) << "2026-12" << 0;
        QTest::newRow("February 2027: past the tables") << QDate(2027, 2, 1) << "2027-01" << -1;
    }
    void monthChooserSelectsByDate() {
        QFETCH(QDate, today);
        QFETCH(QString, preselected);
        QFETCH(int, row);
        QCOMPARE(pr::previousMonth(today), preselected);
        // The two steps are checked apart: first the date to a month text, then that text to a
        // row, with -1 for a month not offered.
        QCOMPARE(pr::monthChoiceRow(preselected), row);
        const QStringList months = pr::monthChoices();
        QCOMPARE(months.size(), 12);
        // These ends follow kTableYear, while the dates and rows of the table above spell out
        // 2026; a change of the year touches both.
        QCOMPARE(months.first(), QStringLiteral("%1-12").arg(pr::kTableYear));
        QCOMPARE(months.last(), QStringLiteral("%1-01").arg(pr::kTableYear));
    }

    void premiumRates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("basisPoints"); // -1: refused
        // The result is in hundredths of a percent: 2,5 becomes 250. Comma and point are both
        // accepted as the decimal sign.
        QTest::newRow("comma") << "2,5" << qint64(250);
        QTest::newRow("point") << "0.35" << qint64(35);
        QTest::newRow("default text") << "1.77" << qint64(177);
        QTest::newRow("blanks") << " 1,77 " << qint64(177);
        QTest::newRow("whole") << "3" << qint64(300);
        // 0.005 is half of the smallest step and rounds up to 1; 0.004, the last row, rounds to 0
        // and is refused.
        QTest::newRow("half away from zero") << "0.005" << qint64(1);
        QTest::newRow("empty refused") << "" << qint64(-1);
        QTest::newRow("letters refused") << "abc" << qint64(-1);
        QTest::newRow("negative refused") << "-1.2" << qint64(-1);
        QTest::newRow("two points refused") << "1.2.3" << qint64(-1);
        QTest::newRow("arabic digits refused") << "١٫٧" << qint64(-1);
        QTest::newRow("over 100 refused") << "177" << qint64(-1);
        // The point could mark decimals (1,77) or thousands (1770), so the text is refused instead
        // of guessed at.
        QTest::newRow("ambiguous refused") << "1.770" << qint64(-1);
        QTest::newRow("rounds to nothing refused") << "0.004" << qint64(-1);
    }
    void premiumRates() {
        QFETCH(QString, typed);
        QFETCH(qint64, basisPoints);
        const kwantel::numbers::Reading read = kwantel::numbers::read(typed, pr::premiumRules());
        // The -99 marks a number that was read but could not be scaled. It differs from -1, so a
        // row that expects a refusal cannot pass because of a failed scaling.
        QCOMPARE(read.ok() ? read.number->scaled(2).value_or(-99) : -1, basisPoints);
    }

    void travelRates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("cents"); // -1: refused
        QTest::newRow("19") << "19" << qint64(19);
        QTest::newRow("blanks") << " 23 " << qint64(23);
        // Zero is a valid rate and must stay apart from an empty field, which is refused.
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("empty refused") << "" << qint64(-1);
        QTest::newRow("letters refused") << "km" << qint64(-1);
        QTest::newRow("fraction refused") << "21.5" << qint64(-1);
        QTest::newRow("negative refused") << "-3" << qint64(-1);
    }
    void travelRates() {
        QFETCH(QString, typed);
        QFETCH(qint64, cents);
        const kwantel::numbers::Reading read = kwantel::numbers::read(typed, pr::travelRateRules());
        // Scaled by no decimals, so 19 stays 19 cents; -99 again sets a failed scaling apart from
        // a refusal.
        QCOMPARE(read.ok() ? read.number->scaled(0).value_or(-99) : -1, cents);
    }

    void premiumText() {
        QCOMPARE(pr::premiumText(177), QStringLiteral("1,77"));
        QCOMPARE(pr::premiumText(250), QStringLiteral("2,50"));
        // The zero after the comma must be kept: 5 is 0,05, while 0,5 would mean 50.
        QCOMPARE(pr::premiumText(5), QStringLiteral("0,05"));
    }

    void allowanceTexts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // The kind decides the unit of the value: hundredths of a percent here (1000 is 10,0%),
        // cents for the amounts below (50 is € 0,50).
        QTest::newRow("percent whole") << "PER_HOUR_PERCENT" << qint64(1000) << "10,0% per hour";
        QTest::newRow("percent 25") << "PER_HOUR_PERCENT" << qint64(2500) << "25,0% per hour";
        QTest::newRow("percent half") << "PER_HOUR_PERCENT" << qint64(1250) << "12,5% per hour";
        QTest::newRow("per hour") << "PER_HOUR_AMOUNT" << qint64(50) << "€ 0,50 per hour";
        QTest::newRow("per month") << "PER_MONTH_AMOUNT" << qint64(5000) << "€ 50,00 per month";
        QTest::newRow("unknown kind counts per month") << "OTHER" << qint64(123456) << "€ 1.234,56 per month";
    }
    void allowanceTexts() {
        QFETCH(QString, kind);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        English en;
        QString shown = pr::allowanceText(Json{{"kind", kind.toStdString()}, {"value", value}});
        // The text carries invisible direction marks (U+2066 and U+2069) that would make the
        // comparison fail.
        shown.remove(QChar(0x2066)).remove(QChar(0x2069));
        QCOMPARE(shown, text);
    }

    void wholeEuros_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("12399") << QByteArray("12399") << "123";
        QTest::newRow("99") << QByteArray("99") << "0";
        // -150 cents is -1,50 and goes down to -2; plain integer division in C++ would give -1.
        QTest::newRow("-150 rounds down") << QByteArray("-150") << "-2";
        QTest::newRow("-100") << QByteArray("-100") << "-1";
        // Text counts as 0 here, unlike in premiumSum, where "1000" is read as an amount.
        QTest::newRow("text counts 0") << QByteArray("\"1200\"") << "0";
        QTest::newRow("null") << QByteArray("null") << "0";
        QTest::newRow("float") << QByteArray("2350.7") << "23";
    }
    void wholeEuros() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(pr::whole(kwantel::json::parse(value)), text);
    }

    void payslipFileName() {
        const kwantel::DocumentRef ref =
            pr::payslipDocument("2026-03", Json{{"id", "s/1"}, {"full_name", "A. de Vries"}});
        QCOMPARE(ref.fileName, QStringLiteral("loonstrook-2026-03-A. de Vries.pdf"));
        // The slash in the id has to arrive as %2F; left bare it would split the path into one
        // more segment.
        QCOMPARE(ref.path, QStringLiteral("/payroll/slips/s%2F1/pdf"));
        QCOMPARE(ref.mime, QStringLiteral("application/pdf"));
        // A name from the service cannot steer the file elsewhere.
        const kwantel::DocumentRef bad =
            pr::payslipDocument("2026-03", Json{{"id", "2"}, {"full_name", "../../etc/x\n"}});
        QVERIFY(!bad.fileName.contains(QLatin1Char('/')));
        QVERIFY(!bad.fileName.contains(QLatin1Char('\n')));
    }

    void membershipQuestions() {
        English en;
        const auto mvt = kwantel::cao::membershipQuestion("MVT");
        QVERIFY(mvt);
        QCOMPARE(mvt->yes(), QStringLiteral("Yes"));
        QCOMPARE(mvt->no(), QStringLiteral("No, only export or to businesses"));
        QCOMPARE(kwantel::cao::membershipQuestion("BAKKERIJ")->question(),
                 QStringLiteral("Is your bakery a member of NBOV?"));
        QCOMPARE(kwantel::cao::membershipQuestion("LEVENSMIDDELEN")->yes(), QStringLiteral("Yes, a member"));
        // An agreement without a question of its own gives an empty result, and the general
        // confirmation text below is used for it.
        QVERIFY(!kwantel::cao::membershipQuestion("HORECA_2025_2026"));
        const Json horeca{{"id", "HORECA_2025_2026"},
                          {"short", {{"nl", "Horeca"}, {"en", "Hospitality"}, {"ar", "ض"}}}};
        QString text = kwantel::cao::confirmationText(horeca);
        text.remove(QChar(0x2068)).remove(QChar(0x2069));
        QCOMPARE(text,
                 QStringLiteral("According to KVK your business belongs to: Hospitality. Is that right?"));
        // A pending sector has no short name, so its sentence takes the name from pendingName.
        const Json pending{
            {"id", "SECTOR_PENDING"}, {"pendingName", "Schoonmaak"}, {"short", Json::object()}};
        text = kwantel::cao::confirmationText(pending);
        text.remove(QChar(0x2068)).remove(QChar(0x2069));
        QCOMPARE(text, QStringLiteral(
                           "According to KVK your sector has the Agreement Schoonmaak. It is not in Kwantel "
                           "yet; payroll works once it is added."));
        const Json branch{{"variant", "KAAS"}, {"variants", {{"KAAS", {{"en", "Cheese shop"}}}}}};
        QCOMPARE(kwantel::cao::branchName(branch), QStringLiteral("Cheese shop"));
        // A variant that is not in the map gives an empty name, not the name of some other branch.
        QCOMPARE(kwantel::cao::branchName(Json{{"variant", "X"}, {"variants", {{"KAAS", {{"en", "C"}}}}}}),
                 QString());
    }

    void caoSummaryLines() {
        English en;
        QCOMPARE(kwantel::CaoSummaryCard::lines("HORECA_2025_2026").size(), 5);
        // The empty id is included: an agreement that is not known still gets the three general
        // lines.
        for (const char* id : {"MVT", "NONE", "SECTOR_PENDING", ""})
            QCOMPARE(kwantel::CaoSummaryCard::lines(id).size(), 3);
        QCOMPARE(kwantel::CaoSummaryCard::title("NONE"),
                 QStringLiteral("The legal rules are applied automatically"));
    }

    void hirerChoiceCompleteness() {
        using kwantel::hirers::choice;
        const std::optional<QString> cao = QStringLiteral("HORECA_2025_2026");
        const std::optional<QString> none;
        // Once trimmed, " A " is a single character, too short for a name. The fallback passed to
        // value() is the opposite of what is expected, here and below, so a missing key fails the
        // check.
        QVERIFY(!choice(" A ", cao, none, QStringLiteral("Kok"), "", true).value("complete", true));
        QVERIFY(choice("Ab", cao, none, none, "", false).value("complete", false));
        // The last argument says whether a job must be chosen: the same input is complete with
        // false and incomplete with true.
        QVERIFY(!choice("Ab", cao, none, none, "", true).value("complete", true));
        QVERIFY(choice("Ab", cao, none, QStringLiteral("Kok"), "", true).value("complete", false));
        QVERIFY(!choice("Hotel", none, none, none, "", false).value("complete", true));
        // Text that is no number counts as 0 years; the fallback of -1 shows that the key is
        // really there.
        QCOMPARE(choice("Ab", cao, none, none, "vijf", false).value("prior", -1), 0);
        QCOMPARE(choice("  Hotel  ", cao, none, none, "4", false).value("hirerName", std::string()), "Hotel");
    }
};
KWANTEL_TEST(PayrollRulesTest)

#include "test_payroll_rules.moc"
