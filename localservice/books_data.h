#pragma once
// The books of the demo organisations, generated (never stored) from a
// fixed seed per organisation and day, so that every period of every book
// agrees with every other: purchase invoices, bank lines, sales days, the
// journal made from them, the trial balance, account lines and the VAT
// return of a quarter. The purchase invoices booked through the chat join
// the generated ones.
#include "state.h"

#include <QDate>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace localservice::books {

// How many rows a day brings. Most demo businesses are small; one demo
// business has a year of 20,000 purchase invoices and 100,000 bank lines.
struct Volume {
    int purchasesPerDay = 2;
    int bankPerDay = 6;
};
Volume volumeOf(std::int64_t orgId);

// The first day the demo books hold anything.
QDate firstDay();

// The day the VAT filings of the quarter holding `day` are due: the last day
// of the month after the quarter (the return, ICP and OSS alike).
QDate quarterDeadline(QDate day);

// One pay month as the books take it: a posted month is booked on its last
// day (or the day it is posted, when that comes first), its net wages are
// paid once it is posted (not before the 5th of the next month) and its
// payroll taxes on the return's deadline; a replaced
// month's journal stays in the journal as reversed and nothing of it is paid.
struct PayrollMonth {
    QDate first;
    bool reversed = false;
    QDate postedOn;
    std::int64_t gross = 0, premiums = 0, wageTax = 0, travel = 0, net = 0;
    // Per slip: the employee's name and net pay.
    std::vector<std::pair<std::string, std::int64_t>> nets;
    QDate bookedOn() const;
    QDate netPaidOn() const;
    QDate taxPaidOn() const;
};

// The inputs of one organisation's books: its volume, its id, the opening
// bank balance, the purchase invoices booked through the chat (with posted
// journals) and the posted pay months.
struct Books {
    std::int64_t orgId = 0;
    Volume volume;
    Json chatInvoices = Json::array();
    std::int64_t openingBank = 2500000;
    std::vector<PayrollMonth> payroll;
    QDate today;
    // The open bank lines the owner has booked since (ids of openBankLines).
    std::set<std::string> bookedLines;
};
Books booksOf(State& state, std::int64_t orgId);
// Everything the books are made from, as one text: equal keys, equal books.
std::string inputsKey(const Books& b);

// Whether the book routes answer a period: `from` not after `to`, any
// length a person could choose (the books start in 2015 and the period
// control goes to the end of next year), bounded only against nonsense.
bool periodAnswered(QDate from, QDate to);

// Answers of the book routes; `to` is inclusive except for sales days,
// whose upper bound is exclusive.
Json purchaseInvoices(const Books& b, QDate from, QDate to);
Json bankLines(const Books& b, QDate from, QDate to);
Json salesDays(const Books& b, QDate from, QDate toExclusive);
Json trialBalance(const Books& b, QDate from, QDate to);
Json accountLines(const Books& b, const std::string& code, QDate from, QDate to);
Json journals(const Books& b, QDate from, QDate to);
Json vatReturn(const Books& b, QDate day);

// The bank review's lists, taken from the same books: the bank book's open
// lines (the newest first), each with an id and the booking the service
// proposes; the purchase invoices with something left to pay; and the card
// payments of the last weeks at shops that send invoices, per shop.
Json openBankLines(const Books& b);
Json openPurchaseInvoices(const Books& b);
Json missingDocuments(const Books& b);

// The figures of the home screen, as the books hold them today.
struct Figures {
    std::int64_t bank = 0, cash = 0;            // closing balances of 1100 and 1000
    std::int64_t profitYear = 0;                // revenue less costs since 1 January
    std::int64_t creditors = 0;                 // purchase invoices still to pay
    std::int64_t vatOwed = 0;                   // VAT charged less VAT paid, not yet paid over
    std::int64_t wagesOwed = 0;                 // net wages booked, not yet paid
    std::int64_t payrollTaxOwed = 0;            // payroll taxes and premiums booked, not yet paid
    int wagePayments = 0, payrollTaxMonths = 0; // how many of each are still to pay
};
Figures figures(const Books& b);

} // namespace localservice::books
