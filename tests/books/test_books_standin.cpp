// The stand-in's generated books: the same day gives the same rows in every
// period, the trial balance balances, the statements agree, sales take an
// exclusive upper bound and the VAT return adds up per quarter.
#include "books/book_records.h"
#include "books_data.h"
#include "core/l10n.h"
#include "support/test_main.h"

#include <QTest>

using namespace kwantel;
namespace lb = localservice::books;

namespace {

// Returns a fresh value on each call, so a test that changes its books, as
// chatInvoicesJoinTheBooks does, leaves the other tests' books alone.
lb::Books demo(std::int64_t org = 101) {
    lb::Books b;
    b.orgId = org;
    b.volume = lb::volumeOf(org);
    // A fixed today: the checks on empty days after it and on the FILED and DRAFT quarters rest on
    // this date, so moving it means revisiting them.
    b.today = QDate(2026, 11, 20);
    return b;
}
QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

} // namespace

// Qt Test runs each private slot as a test, except a slot ending in _data, which supplies the rows
// for the slot of the same name. Q_OBJECT in a .cpp needs the .moc include at the end.
class BooksStandInTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void aDayIsTheSameInEveryPeriod() {
        const auto b = demo();
        const Json month = lb::purchaseInvoices(b, d(2026, 3, 1), d(2026, 3, 31));
        const Json year = lb::purchaseInvoices(b, d(2026, 1, 1), d(2026, 12, 31));
        // Guards the comparison below, which two empty arrays would pass too.
        QVERIFY(month.size() > 30);
        Json marchOfYear = Json::array();
        // Picks March out of the year by the text prefix of the ISO date, keeping the order of the
        // rows.
        for (const Json& row : year)
            if (row["invoice_date"].get<std::string>().rfind("2026-03", 0) == 0)
                marchOfYear.push_back(row);
        // JSON arrays are equal only with the same rows in the same order, so a field that varied
        // with the requested period would fail here.
        QVERIFY(month == marchOfYear);
        // Nothing after today, nothing before the books start.
        QVERIFY(lb::purchaseInvoices(b, d(2026, 11, 21), d(2026, 12, 31)).empty());
        QVERIFY(lb::bankLines(b, d(2024, 1, 1), d(2024, 12, 31)).empty());
    }

    void salesTakeTheDayAfter() {
        const auto b = demo();
        // The end is the first day left out: 1 April asks for the whole of March, and the last row
        // must be the 31st.
        const Json days = lb::salesDays(b, d(2026, 3, 1), d(2026, 4, 1));
        QVERIFY(!days.empty());
        QCOMPARE(QString::fromStdString(days.back()["sales_date"].get<std::string>()), QString("2026-03-31"));
        for (const Json& s : days) {
            // Gross is the sum of both VAT rates; cash, card and online must split it to the cent,
            // with no rounding slack.
            const auto gross =
                s["gross_9_cents"].get<std::int64_t>() + s["gross_21_cents"].get<std::int64_t>();
            QCOMPARE(s["cash_cents"].get<std::int64_t>() + s["card_cents"].get<std::int64_t>() +
                         s["online_cents"].get<std::int64_t>(),
                     gross);
        }
    }

    void trialBalanceBalancesAndStatementsAgree() {
        l10n::appLanguage().set(AppLanguage::en);
        const auto b = demo();
        const Json tb = lb::trialBalance(b, d(2026, 1, 1), d(2026, 9, 30));
        const auto accounts = readTrialBalance(tb);
        std::int64_t debit = 0, credit = 0, closing = 0;
        for (const auto& a : accounts) {
            debit += a.debit;
            credit += a.credit;
            closing += a.closing;
            // Balances are signed with debit positive: an account opening at 0 with only a credit
            // of 1210 closes at -1210.
            QCOMPARE(a.closing, a.opening + a.debit - a.credit);
        }
        QCOMPARE(debit, credit);
        // With debits equal to credits, closings that sum to zero mean that the openings do too.
        QCOMPARE(closing, std::int64_t(0));
        const Statement balance = balanceSheet(accounts);
        // Checked before the totals are indexed, since a failed QCOMPARE leaves the test here.
        QCOMPARE(balance.totals.size(), std::size_t(2)); // no difference line
        QCOMPARE(balance.totals[0].amount, balance.totals[1].amount);
        // A period in the middle of a year balances too.
        const auto mid = readTrialBalance(lb::trialBalance(b, d(2026, 4, 1), d(2026, 6, 30)));
        std::int64_t sum = 0;
        for (const auto& a : mid)
            sum += a.closing;
        QCOMPARE(sum, std::int64_t(0));
        l10n::appLanguage().set(AppLanguage::nl);
    }

    void accountLinesRunFromTheOpening() {
        const auto b = demo();
        const Json lines = lb::accountLines(b, "1100", d(2026, 2, 1), d(2026, 2, 28));
        const auto account = readAccountLines(lines);
        QVERIFY(!account.lines.empty());
        // Rebuilds the balance from the opening; each line's balance is the one after its own
        // debit and credit.
        std::int64_t running = account.opening;
        for (const auto& l : account.lines) {
            running += l.debit - l.credit;
            QCOMPARE(l.balance, running);
        }
        QCOMPARE(account.closing, running);
        // The same account and month by a second route: the trial balance must close where the
        // account's lines end.
        const auto tb = readTrialBalance(lb::trialBalance(b, d(2026, 2, 1), d(2026, 2, 28)));
        for (const auto& a : tb)
            if (a.code == "1100")
                QCOMPARE(a.closing, account.closing);
    }

    void journalEntriesBalance() {
        const auto entries = readJournal(lb::journals(demo(), d(2026, 5, 1), d(2026, 5, 31)));
        QVERIFY(entries.size() > 50);
        for (const auto& e : entries) {
            // Counted afresh for each entry, so that one entry's difference cannot be cancelled by
            // another's.
            std::int64_t debit = 0, credit = 0;
            for (const auto& l : e.lines) {
                debit += l.debit.get<std::int64_t>();
                credit += l.credit.get<std::int64_t>();
            }
            QCOMPARE(debit, credit);
            // The total is one side of the entry, not both sides added.
            QCOMPARE(e.total.get<std::int64_t>(), debit);
        }
    }

    void vatReturnOfAQuarter() {
        // Any day selects the quarter it falls in: 15 May gives April to June, with the deadline
        // on the last day of the month after.
        const Json vat = lb::vatReturn(demo(), d(2026, 5, 15));
        QCOMPARE(vat["start"].get<std::string>(), std::string("2026-04-01"));
        QCOMPARE(vat["end"].get<std::string>(), std::string("2026-06-30"));
        QCOMPARE(vat["deadline"].get<std::string>(), std::string("2026-07-31"));
        QCOMPARE(vat["status"].get<std::string>(), std::string("FILED"));
        QCOMPARE(vat["label"].get<std::string>(), std::string("Q2 2026"));
        const auto& boxes = vat["boxes"];
        QCOMPARE(boxes["5g"].get<std::int64_t>(),
                 boxes["5a"].get<std::int64_t>() - boxes["5b"].get<std::int64_t>());
        // The same subtraction must hold in the cents as in the boxes, each checked on its own
        // figures.
        QCOMPARE(vat["cents"]["5g"].get<std::int64_t>(),
                 vat["cents"]["5a"].get<std::int64_t>() - vat["cents"]["5b"].get<std::int64_t>());
        // This quarter holds the fixed today, 20 November, so it is still a draft.
        QCOMPARE(lb::vatReturn(demo(), d(2026, 11, 1))["status"].get<std::string>(), std::string("DRAFT"));
    }

    void chatInvoicesJoinTheBooks() {
        auto b = demo();
        // The amounts agree, 1000 + 210 = 1210. The document id goes in as a number and is
        // expected back as text; no paid amount is given, and the row must show 0.
        b.chatInvoices.push_back(Json{{"invoice_date", "2026-03-10"},
                                      {"supplier", "Chat Supplier"},
                                      {"invoice_number", "CH-1"},
                                      {"net_cents", 1000},
                                      {"vat_cents", 210},
                                      {"gross_cents", 1210},
                                      {"document_id", 55}});
        // The checks in the loop run only on a matching row, so a missing invoice is caught by
        // this flag alone.
        bool found = false;
        for (const Json& row : lb::purchaseInvoices(b, d(2026, 3, 1), d(2026, 3, 31)))
            if (row["invoice_number"] == "CH-1") {
                found = true;
                QVERIFY(row["document_id"] == Json("55"));
                QCOMPARE(row["paid_cents"].get<std::int64_t>(), std::int64_t(0));
            }
        QVERIFY(found);
        const auto with = readTrialBalance(lb::trialBalance(b, d(2026, 1, 1), d(2026, 3, 31)));
        const auto without = readTrialBalance(lb::trialBalance(demo(), d(2026, 1, 1), d(2026, 3, 31)));
        // Comparing by index needs both lists to hold the same accounts in the same order. The
        // added invoice must raise the credit of 1600 by its gross 1210, not its net 1000.
        for (std::size_t i = 0; i < with.size(); ++i)
            if (with[i].code == "1600")
                QCOMPARE(with[i].credit - without[i].credit, std::int64_t(1210));
    }

    // Every range the period control can choose is answered: from the
    // first of 2015 to the end of next year; only a reversed or absurd one is
    // refused.
    void periodsThePickerCanChoose_data() {
        // The column names and types must match those that QFETCH and QTEST use below.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("answered");
        QTest::newRow("one day") << d(2026, 3, 1) << d(2026, 3, 1) << true;
        QTest::newRow("a year") << d(2026, 1, 1) << d(2026, 12, 31) << true;
        QTest::newRow("2015 to next year") << d(2015, 1, 1) << d(2027, 12, 31) << true;
        // One day past the row above, because sales are asked for with an exclusive end.
        QTest::newRow("sales up to the day after") << d(2015, 1, 1) << d(2028, 1, 1) << true;
        QTest::newRow("reversed") << d(2026, 3, 2) << d(2026, 3, 1) << false;
        QTest::newRow("absurd") << d(1900, 1, 1) << d(2026, 1, 1) << false;
    }
    void periodsThePickerCanChoose() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // QTEST compares the result with the "answered" column of the current row.
        QTEST(lb::periodAnswered(from, to), "answered");
    }

    void largeDemoBusiness() {
        QCOMPARE(lb::volumeOf(104).purchasesPerDay, 55);
        QCOMPARE(lb::volumeOf(101).purchasesPerDay, 2);
    }
};

KWANTEL_TEST(BooksStandInTest)
#include "test_books_standin.moc"
