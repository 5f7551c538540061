/*
 * Turns JSON answers about the books into typed records, and those records into the grids and
 * statements that are shown. The read functions take members by name and apply one rule for
 * amounts: null counts as zero, and anything else that is not a whole number is marked unreadable.
 * The grid functions then pass their records through gridOf, which filters them and remembers
 * which record each row came from. Bank lines differ in holding numbers into a shared text store,
 * which has to live as long as the grid made from them. The statements are worked out from the
 * trial balance accounts alone, with sums that stop at the 64-bit bounds instead of wrapping.
 */
#include "books/book_records.h"

#include "books/desktop_books.h"
#include "core/l10n.h"

#include <limits>

namespace kwantel {

namespace {

using desktop_books::cents;
using desktop_books::date;

const Json& at(const Json& j, std::string_view key) {
    return json::member(j, key);
}
QString textOf(const Json& j, std::string_view key) {
    return desktop_books::text(at(j, key));
}
// An amount member: nothing counts as zero; a value that is no whole
// number is unreadable.
Amount amountOf(const Json& value) {
    // Tested before the number is read, so that an amount the service left null adds nothing to a
    // total instead of flagging the row as unreadable.
    if (value.is_null())
        return 0;
    if (std::optional<std::int64_t> n = json::wholeNumber(value))
        return *n;
    return Amount::unread();
}
Amount centsOf(const Json& j, std::string_view key) {
    return amountOf(at(j, key));
}

// The items of a list answer; an answer of another shape has none.
const Json& items(const Json& answer) {
    // Static because a reference to it is returned: callers loop over the result after this
    // function has ended.
    static const Json none = Json::array();
    return answer.is_array() ? answer : none;
}

// Sums and differences that hold at the 64-bit bounds; unreadable when
// either side is.
Amount plus(Amount a, Amount b) {
    // The mark has to be passed on by hand, because the value of an unreadable amount is a plain 0
    // and would add up as if it were real.
    if (a.unreadable || b.unreadable)
        return Amount::unread();
    CentsTotal t;
    t.add(a.value);
    t.add(b.value);
    return t.value();
}
Amount minus(Amount a, Amount b) {
    if (a.unreadable || b.unreadable)
        return Amount::unread();
    // Taken in 128 bits, since the difference of two 64-bit values may not fit in 64. For example,
    // 0 minus the lowest 64-bit value is one more than the highest, and is held at the highest.
    __extension__ __int128 d = __int128(a.value) - __int128(b.value);
    if (d > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    if (d < std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

// Carries the unreadable mark into the cell, which the value alone would lose. Without a colour
// the cell falls back to red when negative and ink otherwise.
Cents amount(Amount v, std::optional<QRgb> color = std::nullopt) {
    return Cents{v.value, color, v.unreadable};
}

QString colDate() {
    return l10n::tr("Datum", "Date", "التاريخ");
}
QString colVat() {
    return l10n::tr("Btw", "VAT", "الضريبة");
}
QString colStatus() {
    return l10n::tr("Status", "Status", "الحالة");
}
QString colDebit() {
    return l10n::tr("Debet", "Debit", "مدين");
}
QString colCredit() {
    return l10n::tr("Credit", "Credit", "دائن");
}
QString wordBooked() {
    return l10n::tr("Geboekt", "Booked", "مقيّد");
}

// One row a record, in the records' order; a record for which `row` gives
// nothing is left out (a filter).
template <typename Record, typename MakeRow>
BookGrid gridOf(QList<Col> columns, const std::vector<Record>& records, MakeRow row) {
    // Row n of the data is made from the record at records[n] of the grid, so both lists must grow
    // together. If the filter drops record 1 of three, the grid has two rows and its records are 0
    // and 2.
    BookGrid g;
    g.data = BookData(std::move(columns));
    g.records.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        if (std::optional<BookRow> made = row(records[i])) {
            g.data.add(std::move(*made));
            g.records.push_back(int(i));
        }
    g.records.shrink_to_fit();
    // Has to follow the last add: the search texts and sort keys are made here from the finished
    // columns.
    g.data.finish();
    return g;
}

} // namespace

// ---- purchase invoices

Amount PurchaseRecord::open() const {
    // What is left to pay: 12100 gross, 5000 paid and 2100 credited leave 5000. It goes below zero
    // when more was paid or credited than billed, and is unreadable as soon as one of the three
    // is.
    return minus(minus(gross, paid), credited);
}

PurchaseRecord readPurchase(const Json& r) {
    PurchaseRecord p;
    p.date = date(at(r, "invoice_date"));
    p.supplier = textOf(r, "supplier");
    p.number = textOf(r, "invoice_number");
    p.accounts = textOf(r, "accounts");
    p.net = centsOf(r, "net_cents");
    p.vat = centsOf(r, "vat_cents");
    p.gross = centsOf(r, "gross_cents");
    p.paid = centsOf(r, "paid_cents");
    p.credited = centsOf(r, "credited_cents");
    p.status = textOf(r, "status");
    p.paidOn = date(at(r, "paid_on"));
    p.documentId = textOf(r, "document_id");
    return p;
}

std::vector<PurchaseRecord> readPurchases(const Json& answer) {
    std::vector<PurchaseRecord> out;
    out.reserve(items(answer).size());
    for (const Json& r : items(answer))
        out.push_back(readPurchase(r));
    return out;
}

// The filter knows "OPEN" and "PAID"; any other value lets every record through. The cells of a
// row must stand in the order of the columns, as nothing but their position ties them together.
BookGrid purchaseGrid(const std::vector<PurchaseRecord>& records, const QString& filter) {
    const QList<Col> columns = {
        {colDate(), 2, false},
        {l10n::tr("Leverancier", "Supplier", "المورد"), 5, false},
        {l10n::tr("Nummer", "Number", "الرقم"), 3, false},
        {l10n::tr("Rekening", "Account", "الحساب"), 4, false},
        {l10n::tr("Netto", "Net", "الصافي"), 2, true},
        {colVat(), 2, true},
        {l10n::tr("Totaal", "Total", "الإجمالي"), 2, true},
        {l10n::tr("Onbetaald", "Unpaid", "غير مدفوع"), 2, true},
        {l10n::tr("Betaald op", "Paid on", "تاريخ الدفع"), 2, false},
    };
    const QString reversedWord = l10n::tr("Teruggedraaid", "Reversed", "معكوسة");
    return gridOf(columns, records, [&](const PurchaseRecord& p) -> std::optional<BookRow> {
        // An invoice whose unpaid amount cannot be read is neither unpaid
        // nor paid: only "All" shows it.
        const Amount open = p.open();
        // Open takes both an unpaid amount of at least one cent and the status "POSTED", so an
        // unpaid invoice in another state is left out here.
        if (filter == QLatin1String("OPEN") &&
            !(!open.unreadable && open >= 1 && p.status == QLatin1String("POSTED")))
            return std::nullopt;
        if (filter == QLatin1String("PAID") && (open.unreadable || open > 0))
            return std::nullopt;
        // A reversed invoice shows zero unpaid whatever its amounts say, and so adds nothing to
        // the total of this column. The filters above still go by the computed amount.
        const Amount unpaid = p.reversed() ? Amount(0) : open;
        return BookRow{p.date,
                       p.supplier,
                       p.number,
                       p.accounts,
                       amount(p.net),
                       amount(p.vat),
                       amount(p.gross),
                       amount(unpaid, !unpaid.unreadable && unpaid >= 1
                                          ? std::optional<QRgb>(books_colors::amber)
                                          : std::nullopt),
                       p.reversed() ? reversedWord : p.paidOn};
    });
}

// ---- bank lines

QString oneLine(const QString& text) {
    // Trims the ends and turns each run of white space, line breaks included, into one space, so
    // that a text of several lines fits a grid row.
    return text.simplified();
}

namespace {
// A member's text kept in `texts`, as `read` reads it (the way `way`); a
// string member is known by its bytes where they came shortly before.
template <typename Read>
SharedTexts::Id kept(const Json& value, SharedTexts::Lane& texts, int way, Read read) {
    // Only a string has bytes to be looked up by. Other values are read each time, and the lane
    // can then still find the resulting text among its recent ones.
    if (!value.is_string())
        return texts(read(value));
    // Taken by reference to avoid a copy for each member. The lane compares these bytes with
    // recent ones and calls the reader only when they are not found.
    const std::string& bytes = value.get_ref<const std::string&>();
    return texts(std::string_view(bytes), way, [&] { return read(value); });
}
// Part of the lookup in a lane, next to the bytes: the same bytes read as a date and as plain text
// may give different texts. Each different reader therefore needs a value of its own here.
enum Way { asText, asDate, asOneLine };
} // namespace

// The numbers in the record mean something only together with the store that `texts` belongs to. A
// lane has no locking, so threads reading at the same time each need their own.
BankRecord readBankLine(const Json& r, SharedTexts::Lane& texts) {
    BankRecord b;
    b.date = kept(at(r, "booking_date"), texts, asDate, date);
    b.counterparty = kept(at(r, "counterparty"), texts, asText, desktop_books::text);
    b.description = kept(at(r, "description"), texts, asOneLine,
                         [](const Json& v) { return oneLine(desktop_books::text(v)); });
    b.amount = centsOf(r, "amount_cents");
    b.status = kept(at(r, "status"), texts, asText, desktop_books::text);
    const Json& invoices = at(r, "invoices");
    // The invoices win over the account booked to whenever they are not null, even if their text
    // turns out empty.
    b.link = kept(!invoices.is_null() ? invoices : at(r, "booked_to"), texts, asText, desktop_books::text);
    return b;
}

const QString& BankRecords::text(SharedTexts::Id id) const {
    // Static so that the returned reference stays valid when there is no store.
    static const QString none;
    return texts ? texts->text(id) : none;
}

BankRecords readBankLines(const Json& answer) {
    BankRecords out;
    out.rows.reserve(items(answer).size());
    // One store for the whole answer, so that texts repeated from line to line are kept once. A
    // single lane is enough, as the lines are read one after another.
    auto texts = std::make_shared<SharedTexts>();
    for (const Json& r : items(answer))
        out.rows.push_back(readBankLine(r, texts->lane()));
    out.texts = std::move(texts);
    return out;
}

BookGrid bankGrid(const BankRecords& records, const QString& filter) {
    const QList<Col> columns = {
        {colDate(), 2, false},
        {l10n::tr("Tegenpartij", "Counterparty", "الطرف المقابل"), 4, false},
        {l10n::tr("Omschrijving", "Description", "الوصف"), 6, false},
        {l10n::tr("Bedrag", "Amount", "المبلغ"), 2, true},
        {colStatus(), 2, false},
        {l10n::tr("Geboekt op / factuur", "Booked to / invoice", "قُيّد على / الفاتورة"), 5, false},
    };
    const QString open = l10n::tr("Open", "Open", "مفتوح");
    const QString booked = wordBooked();
    const QString duplicate = l10n::tr("Dubbel?", "Duplicate?", "مكرّر؟");
    BookGrid grid = gridOf(columns, records.rows, [&](const BankRecord& b) -> std::optional<BookRow> {
        const QString& state = records.text(b.status);
        const bool isBooked = state == QLatin1String("BOOKED");
        // Open here means everything that is not booked, so a possible duplicate or a state
        // unknown to this code is listed too.
        if (filter == QLatin1String("OPEN") && isBooked)
            return std::nullopt;
        if (filter == QLatin1String("BOOKED") && !isBooked)
            return std::nullopt;
        // A state without a word of its own is shown as the service sent it, so a new one stays
        // visible.
        QString status = state == QLatin1String("OPEN")               ? open
                         : isBooked                                   ? booked
                         : state == QLatin1String("REVIEW_DUPLICATE") ? duplicate
                                                                      : state;
        // Money out is red and the rest green. Zero is green too, and so is an unreadable amount,
        // because its value is 0.
        return BookRow{records.text(b.date),
                       records.text(b.counterparty),
                       records.text(b.description),
                       amount(b.amount, b.amount < 0 ? books_colors::red : books_colors::green),
                       std::move(status),
                       records.text(b.link)};
    });
    // The text cells are views into the store's blocks. Without this the grid would point at freed
    // memory once the records are gone.
    grid.data.keep(records.texts);
    return grid;
}

// ---- sales days

SalesDay readSalesDay(const Json& r) {
    SalesDay d;
    d.date = date(at(r, "sales_date"));
    d.source = textOf(r, "source");
    d.gross9 = centsOf(r, "gross_9_cents");
    d.gross21 = centsOf(r, "gross_21_cents");
    d.vat9 = centsOf(r, "vat_9_cents");
    d.vat21 = centsOf(r, "vat_21_cents");
    d.cash = centsOf(r, "cash_cents");
    d.card = centsOf(r, "card_cents");
    d.online = centsOf(r, "online_cents");
    d.status = textOf(r, "status");
    return d;
}

std::vector<SalesDay> readSalesDays(const Json& answer) {
    std::vector<SalesDay> out;
    out.reserve(items(answer).size());
    for (const Json& r : items(answer))
        out.push_back(readSalesDay(r));
    return out;
}

BookGrid salesGrid(const std::vector<SalesDay>& days) {
    const QList<Col> columns = {
        {colDate(), 2, false},
        {l10n::tr("Bron", "Source", "المصدر"), 2, false},
        {l10n::tr("Omzet 9%", "Sales 9%", "مبيعات 9%"), 2, true},
        {l10n::tr("Omzet 21%", "Sales 21%", "مبيعات 21%"), 2, true},
        {colVat(), 2, true},
        {l10n::tr("Contant", "Cash", "نقدًا"), 2, true},
        {l10n::tr("Pin", "Card", "بطاقة"), 2, true},
        {l10n::tr("Online", "Online", "عبر الإنترنت"), 2, true},
        {colStatus(), 2, false},
    };
    const QString booked = wordBooked();
    return gridOf(columns, days, [&](const SalesDay& d) -> std::optional<BookRow> {
        // Both VAT rates share one column: 900 and 2100 show as 3000. If either is unreadable the
        // sum is too, rather than passing off half of it as the whole.
        return BookRow{d.date,
                       d.source,
                       amount(d.gross9),
                       amount(d.gross21),
                       amount(plus(d.vat9, d.vat21)),
                       amount(d.cash),
                       amount(d.card),
                       amount(d.online),
                       d.status == QLatin1String("POSTED") ? booked : d.status};
    });
}

// ---- ledger

TrialBalanceAccount readTrialBalanceAccount(const Json& a) {
    TrialBalanceAccount t;
    t.code = textOf(a, "code");
    t.name = textOf(a, "name");
    t.kind = textOf(a, "kind");
    t.opening = centsOf(a, "openingCents");
    t.debit = centsOf(a, "debitCents");
    t.credit = centsOf(a, "creditCents");
    t.closing = centsOf(a, "closingCents");
    return t;
}

std::vector<TrialBalanceAccount> readTrialBalance(const Json& answer) {
    std::vector<TrialBalanceAccount> out;
    for (const Json& a : json::list(answer, "accounts"))
        out.push_back(readTrialBalanceAccount(a));
    return out;
}

BookGrid ledgerGrid(const std::vector<TrialBalanceAccount>& accounts) {
    const QList<Col> columns = {
        {l10n::tr("Rekening", "Account", "الحساب"), 2, false},
        {l10n::tr("Naam", "Name", "الاسم"), 6, false},
        {l10n::tr("Soort", "Kind", "النوع"), 2, false},
        {l10n::tr("Begin", "Opening", "الافتتاحي"), 2, true},
        {colDebit(), 2, true},
        {colCredit(), 2, true},
        {l10n::tr("Eind", "Closing", "الختامي"), 2, true},
    };
    return gridOf(columns, accounts, [](const TrialBalanceAccount& a) -> std::optional<BookRow> {
        // Opening and closing get ink explicitly, so that a negative balance, normal for an
        // account on the credit side, is not drawn red. Debit and credit keep the default colours.
        return BookRow{a.code,
                       a.name,
                       desktop_books::kind(a.kind),
                       amount(a.opening, books_colors::ink),
                       amount(a.debit),
                       amount(a.credit),
                       amount(a.closing, books_colors::ink)};
    });
}

AccountLine readAccountLine(const Json& l) {
    AccountLine line;
    line.date = date(at(l, "date"));
    line.memo = textOf(l, "memo");
    // Kept as JSON and put into words only when accountGrid makes the row.
    line.source = at(l, "source");
    line.debit = centsOf(l, "debitCents");
    line.credit = centsOf(l, "creditCents");
    line.balance = centsOf(l, "balanceCents");
    return line;
}

// Fills in the two balances and leaves the lines alone, so it can be used apart from reading them.
void readAccountHead(const Json& answer, AccountLines& into) {
    into.opening = centsOf(answer, "openingCents");
    into.closing = centsOf(answer, "closingCents");
}

AccountLines readAccountLines(const Json& answer) {
    AccountLines out;
    readAccountHead(answer, out);
    for (const Json& l : json::list(answer, "lines"))
        out.lines.push_back(readAccountLine(l));
    return out;
}

// Only the lines become rows; the opening and closing balances of the account are not part of the
// grid.
BookGrid accountGrid(const AccountLines& account) {
    const QList<Col> columns = {
        {colDate(), 2, false},
        {l10n::tr("Omschrijving", "Description", "الوصف"), 7, false},
        {l10n::tr("Bron", "Source", "المصدر"), 3, false},
        {colDebit(), 2, true},
        {colCredit(), 2, true},
        {l10n::tr("Saldo", "Balance", "الرصيد"), 2, true},
    };
    return gridOf(columns, account.lines, [](const AccountLine& l) -> std::optional<BookRow> {
        return BookRow{l.date,          l.memo,           desktop_books::source(l.source),
                       amount(l.debit), amount(l.credit), amount(l.balance)};
    });
}

// ---- journal

JournalEntry readJournalEntry(const Json& j) {
    JournalEntry e;
    e.date = date(at(j, "date"));
    e.source = at(j, "source");
    e.memo = textOf(j, "memo");
    e.reversed = textOf(j, "status") == QLatin1String("REVERSED");
    // The total and the amounts of the lines below do not pass through centsOf, so its rules for
    // null and unreadable values are not applied here.
    e.total = at(j, "totalCents");
    for (const Json& l : json::list(j, "lines"))
        e.lines.push_back({textOf(l, "code"), textOf(l, "name"), at(l, "debitCents"), at(l, "creditCents")});
    return e;
}

std::vector<JournalEntry> readJournal(const Json& answer) {
    std::vector<JournalEntry> out;
    for (const Json& j : json::list(answer, "journals"))
        out.push_back(readJournalEntry(j));
    return out;
}

// ---- statements

namespace {

// Picks the accounts of one kind and gives their figures the sign a reader expects. With
// `movements` the figure is credit minus debit, otherwise the closing balance; a negative `sign`
// turns it round. An expense with 3000 debit and no credit gives -3000, then 3000; a liability
// closing at -5000 shows as 5000.
std::vector<StatementLine> linesOf(const std::vector<TrialBalanceAccount>& accounts, const char* kind,
                                   int sign, bool movements) {
    std::vector<StatementLine> out;
    for (const auto& a : accounts) {
        if (a.kind != QLatin1String(kind))
            continue;
        Amount v = movements ? minus(a.credit, a.debit) : a.closing;
        if (sign < 0)
            v = minus(0, v);
        // An unreadable figure is shown as such, never dropped as a zero.
        if (v.unreadable || v != 0)
            out.push_back({a.code, a.name, v});
    }
    return out;
}

// The sum of the readable lines.
std::int64_t sumOf(const std::vector<StatementLine>& lines) {
    // Unreadable lines are skipped, so the sum may be incomplete; callers report that separately
    // through anyUnreadable.
    CentsTotal t;
    for (const auto& l : lines)
        if (!l.amount.unreadable)
            t.add(l.amount);
    return t.value();
}

bool anyUnreadable(const std::vector<StatementLine>& lines) {
    for (const auto& l : lines)
        if (l.amount.unreadable)
            return true;
    return false;
}

} // namespace

Statement profitAndLoss(const std::vector<TrialBalanceAccount>& accounts) {
    Statement s;
    auto revenue = linesOf(accounts, "REVENUE", +1, true);
    auto expenses = linesOf(accounts, "EXPENSE", -1, true);
    // The sums and the unreadable check must come before the lists are moved into the sections,
    // which leaves them without their lines.
    const std::int64_t r = sumOf(revenue);
    const std::int64_t e = sumOf(expenses);
    s.unreadable = anyUnreadable(revenue) || anyUnreadable(expenses);
    s.sections.push_back({l10n::tr("Opbrengsten", "Revenue", "الإيرادات"), std::move(revenue), r});
    s.sections.push_back({l10n::tr("Kosten", "Expenses", "المصروفات"), std::move(expenses), e});
    s.totals.push_back(
        {l10n::tr("Resultaat vóór belasting", "Result before tax", "النتيجة قبل الضريبة"), minus(r, e)});
    return s;
}

// Works from closing balances, in which debit is positive: assets keep their sign, while
// liabilities and equity are turned round.
Statement balanceSheet(const std::vector<TrialBalanceAccount>& accounts) {
    Statement s;
    auto assets = linesOf(accounts, "ASSET", +1, false);
    auto liabilities = linesOf(accounts, "LIABILITY", -1, false);
    auto equity = linesOf(accounts, "EQUITY", -1, false);
    const std::int64_t a = sumOf(assets);
    const std::int64_t l = sumOf(liabilities);
    const std::int64_t q = sumOf(equity);
    s.unreadable = anyUnreadable(assets) || anyUnreadable(liabilities) || anyUnreadable(equity);
    // Revenue and expense accounts are not listed on the balance sheet, but their balances belong
    // to equity as the result. Leaving them out would make the two sides differ by that result.
    CentsTotal results;
    for (const auto& acc : accounts)
        if (acc.kind == QLatin1String("REVENUE") || acc.kind == QLatin1String("EXPENSE")) {
            if (acc.closing.unreadable)
                s.unreadable = true;
            else
                results.add(acc.closing);
        }
    // Closing balances of -10000 revenue and 3000 expenses add up to -7000, which turned round is
    // a profit of 7000.
    const std::int64_t y = minus(0, results.value());
    // Added after equity was summed, so that the result is not counted twice when it joins the
    // total below. Unlike the account lines it is listed even when zero, and it has no account
    // code.
    equity.push_back({QString(), l10n::tr("Resultaat dit jaar", "Result this year", "نتيجة هذه السنة"), y});
    const std::int64_t equityTotal = plus(q, y);
    const std::int64_t right = plus(l, equityTotal);
    s.sections.push_back({l10n::tr("Activa", "Assets", "الأصول"), std::move(assets), a});
    s.sections.push_back({l10n::tr("Vreemd vermogen", "Liabilities", "الخصوم"), std::move(liabilities), l});
    s.sections.push_back(
        {l10n::tr("Eigen vermogen", "Equity", "حقوق الملكية"), std::move(equity), equityTotal});
    s.totals.push_back({l10n::tr("Totaal activa", "Total assets", "إجمالي الأصول"), a});
    s.totals.push_back(
        {l10n::tr("Totaal passiva", "Total liabilities and equity", "إجمالي الخصوم وحقوق الملكية"), right});
    // The check line appears only when the sides differ: assets of 12000 against 11500 give 500.
    // An unreadable balance can cause this too, as it is left out of its side.
    if (a != right)
        s.totals.push_back(
            {l10n::tr("Verschil (controle)", "Difference (check)", "الفرق (للتحقق)"), minus(a, right)});
    return s;
}

} // namespace kwantel
