#pragma once
// The rows of the books as plain records, decoded once from the service's
// answers, and the grids and statements built from them. Texts that depend
// on the language are made when a grid is built, so a language change
// builds again from the same records.
#include "books/book_model.h"
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kwantel {

// A grid ready for a BookTable, its search texts and sort keys made;
// `records[i]` is the record behind row i. Building one reads only the
// records it is given and the language, so a large one is built on a worker
// (a language change builds it again).
struct BookGrid {
    BookData data;
    std::vector<int> records;
};

// ---- purchase invoices

struct PurchaseRecord {
    QString date, supplier, number, accounts, status, paidOn, documentId;
    Amount net, vat, gross, paid, credited;
    // gross − paid − credited; unreadable when one of them is.
    Amount open() const;
    bool reversed() const { return status == QLatin1String("REVERSED"); }
};
// One item of a purchase invoice answer (a list), and the whole answer.
PurchaseRecord readPurchase(const Json& item);
std::vector<PurchaseRecord> readPurchases(const Json& answer);
// `filter`: "ALL", "OPEN" (unpaid and posted) or "PAID" (nothing left to pay).
BookGrid purchaseGrid(const std::vector<PurchaseRecord>& records, const QString& filter);

// ---- bank lines

// A bank line: its texts by their numbers in the book's SharedTexts.
struct BankRecord {
    SharedTexts::Id date = 0, counterparty = 0, description = 0, status = 0, link = 0;
    Amount amount;
};
struct BankRecords {
    std::vector<BankRecord> rows;
    std::shared_ptr<const SharedTexts> texts;
    // A text of the rows (a view of `texts`).
    const QString& text(SharedTexts::Id id) const;
};
BankRecord readBankLine(const Json& item, SharedTexts::Lane& texts);
BankRecords readBankLines(const Json& answer);
// `filter`: "ALL", "OPEN" (everything not booked) or "BOOKED". The grid holds
// the records' texts.
BookGrid bankGrid(const BankRecords& records, const QString& filter);
// Every run of white space as one blank.
QString oneLine(const QString& text);

// ---- sales days

struct SalesDay {
    QString date, source, status;
    Amount gross9, gross21, vat9, vat21, cash, card, online;
};
SalesDay readSalesDay(const Json& item);
std::vector<SalesDay> readSalesDays(const Json& answer);
BookGrid salesGrid(const std::vector<SalesDay>& days);

// ---- general ledger and account lines

struct TrialBalanceAccount {
    QString code, name, kind;
    Amount opening, debit, credit, closing;
};
// The "accounts" of a trial balance answer, and one of them.
std::vector<TrialBalanceAccount> readTrialBalance(const Json& answer);
TrialBalanceAccount readTrialBalanceAccount(const Json& account);
BookGrid ledgerGrid(const std::vector<TrialBalanceAccount>& accounts);

struct AccountLine {
    QString date, memo;
    Json source;
    Amount debit, credit, balance;
};
struct AccountLines {
    Amount opening, closing;
    std::vector<AccountLine> lines;
};
AccountLines readAccountLines(const Json& answer);
// One of the "lines", and the balances of the answer around them.
AccountLine readAccountLine(const Json& line);
void readAccountHead(const Json& answer, AccountLines& into);
BookGrid accountGrid(const AccountLines& account);

// ---- journal

struct JournalLine {
    QString code, name;
    Json debit, credit; // shown through money with blank zeros
};
struct JournalEntry {
    QString date, memo;
    Json source;
    bool reversed = false;
    Json total;
    std::vector<JournalLine> lines;
};
// The "journals" of a journal answer.
std::vector<JournalEntry> readJournal(const Json& answer);
JournalEntry readJournalEntry(const Json& journal);

// ---- statements

struct StatementLine {
    QString code, name;
    Amount amount;
};
struct StatementSection {
    QString title;
    std::vector<StatementLine> lines;
    std::int64_t total = 0;
};
struct StatementTotal {
    QString label;
    std::int64_t amount = 0;
};
struct Statement {
    std::vector<StatementSection> sections;
    std::vector<StatementTotal> totals;
    // Some amounts could not be read: they are shown as such and left out
    // of the totals.
    bool unreadable = false;
};
// Revenue and expenses of the period and the result before tax.
Statement profitAndLoss(const std::vector<TrialBalanceAccount>& accounts);
// Assets, liabilities and equity with the result of the year, their totals
// and, when they differ, the difference.
Statement balanceSheet(const std::vector<TrialBalanceAccount>& accounts);

} // namespace kwantel
