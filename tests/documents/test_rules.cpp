// The rules that turn typed and read texts into values: euro amounts to
// cents, printed invoice dates to "YYYY-MM-DD", and the VAT-amount rule.
#include "core/l10n.h"
#include "core/main.h"
#include "support/test_main.h"

#include <QTest>

using namespace kwantel;

// Checks the text-to-value rules as tables: a slot ending in _data fills the rows, and Qt Test
// then runs the slot without that suffix once for each row, where QFETCH takes the columns by
// name. A column's name and type must therefore be the same in both slots of a pair. The check for
// right-to-left isolation has no table; it switches the application language, which is shared
// state, between its comparisons.
class ReviewRulesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void cents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents"); // -1: none
        QTest::newRow("comma, one decimal") << "12,5" << qint64(1250);
        QTest::newRow("point, two decimals") << "12.05" << qint64(1205);
        QTest::newRow("whole euros") << "12" << qint64(1200);
        QTest::newRow("blanks around") << "  7,5 " << qint64(750);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("leading zeros") << "007.10" << qint64(710);
        // The limit is on the digits before the separator, not on what fits: the fourteen-digit
        // row below would be 1000000000000000 cents, which a 64-bit integer still holds, yet it
        // must give no value.
        QTest::newRow("thirteen digits") << "9999999999999,99" << qint64(999999999999999);
        QTest::newRow("fourteen digits") << "10000000000000" << qint64(-1);
        // With both separators present the whole text is refused, rather than read as 1234.56 or
        // cut to 1.23.
        QTest::newRow("thousands separator") << "1.234,56" << qint64(-1);
        QTest::newRow("minus") << "-5" << qint64(-1);
        QTest::newRow("plus") << "+5" << qint64(-1);
        QTest::newRow("three decimals") << "3,141" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("blank") << "   " << qint64(-1);
        QTest::newRow("separator only") << "12," << qint64(-1);
        QTest::newRow("no whole part") << ",50" << qint64(-1);
        QTest::newRow("euro sign") << "€12" << qint64(-1);
        QTest::newRow("blank inside") << "1 234" << qint64(-1);
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢") << qint64(-1);
    }
    void cents() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const auto got = main::cents(text);
        // A negative expectation stands for an empty optional. Zero takes the other branch, so "0"
        // must give a present value of 0 and not an empty result. The value_or(0) only lets the
        // failure message be built without reading an empty optional.
        if (cents < 0)
            QVERIFY2(!got, qPrintable(QString::number(got.value_or(0))));
        else
            QCOMPARE(got, std::optional<std::int64_t>(cents));
    }

    // Text that is not accepted as a date must come back unchanged, so the refused rows expect
    // their own input.
    void invoiceDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("already ISO") << "2025-01-03"
                                     << "2025-01-03";
        QTest::newRow("day first, single digits") << "3-1-2025"
                                                  << "2025-01-03";
        QTest::newRow("slashes") << "03/01/2025"
                                 << "2025-01-03";
        QTest::newRow("points") << "3.1.2025"
                                << "2025-01-03";
        QTest::newRow("mixed separators") << "3/1-2025"
                                          << "2025-01-03";
        QTest::newRow("Dutch month") << "3 januari 2025"
                                     << "2025-01-03";
        QTest::newRow("leap day") << "29-02-2024"
                                  << "2024-02-29";
        // Runs of blanks, a tab and capitals do not stop a month name from being recognised.
        QTest::newRow("upper case with blanks") << "  12   MEI\t2024 "
                                                << "2024-05-12";
        QTest::newRow("month year day") << "mei 2024 12"
                                        << "2024-05-12";
        QTest::newRow("december") << "31 december 2025"
                                  << "2025-12-31";
        // Year-first text is not padded, unlike the day-first "3-1-2025", which becomes
        // "2025-01-03".
        QTest::newRow("year first, single digits") << "2025-1-3"
                                                   << "2025-1-3";
        QTest::newRow("English month") << "3 march 2025"
                                       << "3 march 2025";
        // The day is checked against the month's length in that year: 2023 has no 29 February,
        // while the same day in 2024 is accepted above.
        QTest::newRow("no leap day") << "29-02-2023"
                                     << "29-02-2023";
        QTest::newRow("31 April") << "31-04-2025"
                                  << "31-04-2025";
        QTest::newRow("month 13") << "01-13-2025"
                                  << "01-13-2025";
        QTest::newRow("month 0") << "2025-00-10"
                                 << "2025-00-10";
        // The blanks around the text must survive a failure, even though they are dropped when a
        // date is recognised.
        QTest::newRow("untrimmed failure comes back as given") << "  soon  "
                                                               << "  soon  ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("two-digit year") << "3-1-25"
                                        << "3-1-25";
        QTest::newRow("arabic-indic digits")
            << QString::fromUtf8("٣-١-٢٠٢٥") << QString::fromUtf8("٣-١-٢٠٢٥");
    }
    void invoiceDate() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(main::normalizeInvoiceDateText(text), expected);
    }

    // Amounts are in cents, and the tax code decides which VAT amount belongs to the net amount.
    void vatRule_data() {
        QTest::addColumn<qint64>("net");
        QTest::addColumn<qint64>("vat");
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<bool>("matches");
        QTest::newRow("21% exact") << qint64(1000) << qint64(210) << "INPUT_21" << true;
        QTest::newRow("21% one cent short") << qint64(1000) << qint64(209) << "INPUT_21" << false;
        QTest::newRow("21% of 100 euros") << qint64(10000) << qint64(2100) << "INPUT_21" << true;
        // 9% of 1234 is 111.06, which rounds to 111.
        QTest::newRow("9% rounded down") << qint64(1234) << qint64(111) << "INPUT_9" << true;
        // 9% of 1950 is 175.5, which must round up to 176; the next row shows that the truncated
        // 175 is refused.
        QTest::newRow("9% rounded half up") << qint64(1950) << qint64(176) << "COST_VAT_9" << true;
        QTest::newRow("9% not rounded") << qint64(1950) << qint64(175) << "INPUT_9" << false;
        QTest::newRow("not deductible 21%") << qint64(1000) << qint64(210) << "COST_VAT_21" << true;
        // For a reverse-charge code the expected VAT is 0, although the code carries a rate; the
        // 210 that 21% would give is refused in the next row.
        QTest::newRow("reverse charge with 0") << qint64(1000) << qint64(0) << "RC_EU_21" << true;
        QTest::newRow("reverse charge with VAT") << qint64(1000) << qint64(210) << "RC_EU_21" << false;
        QTest::newRow("reverse charge NL 9") << qint64(5000) << qint64(0) << "RC_NL_9" << true;
        QTest::newRow("outside the EU") << qint64(5000) << qint64(1) << "RC_NONEU_9" << false;
        QTest::newRow("no VAT") << qint64(5000) << qint64(0) << "NO_VAT" << true;
        QTest::newRow("unknown code") << qint64(1000) << qint64(210) << "INPUT_19" << false;
        // An empty code matches nothing, not even 0 on 0, so it is not treated like NO_VAT.
        QTest::newRow("empty code") << qint64(0) << qint64(0) << "" << false;
        // Half the largest qint64 times 21 does not fit in 64 bits; the rule must answer false
        // rather than compare with a wrapped product.
        QTest::newRow("too large to compute")
            << qint64(std::numeric_limits<qint64>::max() / 2) << qint64(0) << "INPUT_21" << false;
    }
    void vatRule() {
        QFETCH(qint64, net);
        QFETCH(qint64, vat);
        QFETCH(QString, taxCode);
        QFETCH(bool, matches);
        QCOMPARE(main::reviewVatMatches(net, vat, taxCode), matches);
    }

    void isolatesOnlyRightToLeft() {
        l10n::appLanguage().set(AppLanguage::en);
        QCOMPARE(main::isolateLtr(QStringLiteral("€12,10")), QStringLiteral("€12,10"));
        l10n::appLanguage().set(AppLanguage::ar);
        // In Arabic the amount is wrapped in U+2066 (left-to-right isolate) and U+2069 (pop
        // directional isolate), so that the surrounding right-to-left text does not reorder it. In
        // English it stays as given.
        QCOMPARE(main::isolateLtr(QStringLiteral("€12,10")),
                 QChar(0x2066) + QStringLiteral("€12,10") + QChar(0x2069));
        // The language outlives this slot, so Dutch is set for whatever runs next.
        l10n::appLanguage().set(AppLanguage::nl);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// here, after the class; without it the meta-object would be undefined at link time.
KWANTEL_TEST(ReviewRulesTest)
#include "test_rules.moc"
