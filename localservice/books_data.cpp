/*
 * Makes up the demo books of a business and turns them into the JSON answers of the books. booksOf
 * gathers the inputs in a Books value, and the generators derive purchases, sales days and bank
 * rows from it with seeded random draws, so that overlapping periods show the same rows.
 * entriesUpTo turns those rows into double-entry postings, which balances adds up per account for
 * the trial balance, the account lines and the home figures. The bank, the ledger and the VAT
 * return agree because they call the same generators. The one state shared between calls is the
 * memo in figures, keyed by inputsKey and guarded by a mutex.
 */
#include "books_data.h"

#include "bank_vat_area.h"
#include "documents_area.h"
#include "payroll_area.h"
#include "questions_area.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace localservice::books {

namespace {

// A small deterministic random source: the same seed gives the same rows.
class Rng {
  public:
    // Multiplying by a different odd constant per input keeps neighbouring days and indexes from
    // starting alike. The salt separates the generators: without it, the first purchase, the till
    // and the first card payment of a day would share their draws. The arithmetic is unsigned, so
    // overflow wraps by definition.
    Rng(std::int64_t org, std::int64_t day, std::int64_t index, std::uint64_t salt)
        : state_(std::uint64_t(org) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(day) * 0xBF58476D1CE4E5B9ull ^
                 std::uint64_t(index) * 0x94D049BB133111EBull ^ salt) {}
    // The SplitMix64 step. A caller must keep its number and order of draws: one more draw in the
    // middle changes the values drawn after it, and with them the demo history.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number in [lo, hi].
    std::int64_t in(std::int64_t lo, std::int64_t hi) {
        // Both ends can come up. Needs hi >= lo, since hi = lo - 1 would divide by zero.
        return lo + std::int64_t(next() % std::uint64_t(hi - lo + 1));
    }
    // Uses up one draw whatever the outcome, so the draws after it stay in step. 0 is never true
    // and 100 is always true.
    bool chance(int percent) { return int(next() % 100) < percent; }

  private:
    std::uint64_t state_;
};

// One account of the chart. The kind decides whether balances starts it at zero in a new year.
struct Account {
    const char* code;
    const char* name;
    const char* kind;
};
// The trial balance lists the accounts in this order. A posting to a code that is missing here is
// skipped by balances, so a new code used in entriesUpTo or kSuppliers must be added here too.
constexpr std::array kAccounts{
    Account{"0500", "Winstreserve", "EQUITY"},
    Account{"0900", "Eigen vermogen", "EQUITY"},
    Account{"1000", "Kas", "ASSET"},
    Account{"1100", "Bank", "ASSET"},
    Account{"1600", "Crediteuren", "LIABILITY"},
    Account{"1510", "Te vorderen btw", "ASSET"},
    Account{"1400", "Af te dragen loonheffingen", "LIABILITY"},
    Account{"1410", "Nettolonen te betalen", "LIABILITY"},
    Account{"1810", "Af te dragen btw", "LIABILITY"},
    Account{"4000", "Lonen en salarissen", "EXPENSE"},
    Account{"4100", "Sociale lasten", "EXPENSE"},
    Account{"4200", "Reiskostenvergoedingen", "EXPENSE"},
    Account{"6000", "Voeding en kantine", "EXPENSE"},
    Account{"6100", "Algemene kosten", "EXPENSE"},
    Account{"6200", "Vervoerskosten", "EXPENSE"},
    Account{"6300", "Huur en energie", "EXPENSE"},
    Account{"6400", "Kantoorkosten", "EXPENSE"},
    Account{"6500", "Verkoopkosten", "EXPENSE"},
    Account{"6600", "Overige kosten", "EXPENSE"},
    Account{"8000", "Omzet laag tarief", "REVENUE"},
    Account{"8010", "Omzet hoog tarief", "REVENUE"},
};
// Returns a pointer into the constant table, valid for the whole run, or null for an unknown code,
// which callers must check.
const Account* accountOf(const std::string& code) {
    for (const auto& a : kAccounts)
        if (code == a.code)
            return &a;
    return nullptr;
}
// Compares as string_view because == on two char pointers would compare addresses instead of text.
bool resultAccount(const Account& a) {
    return std::string_view(a.kind) == "REVENUE" || std::string_view(a.kind) == "EXPENSE";
}

// The rate is a VAT percentage added on top of the net amount; the prefix starts the supplier's
// invoice numbers.
struct Supplier {
    const char* name;
    const char* prefix;
    const char* account;
    int rate;
};
// The row is picked by a random draw over the size of this table, so adding, removing or moving a
// supplier changes the demo purchases of past days too.
constexpr std::array kSuppliers{
    Supplier{"Groothandel Van Dijk B.V.", "VD", "6000", 9},
    Supplier{"Molen De Hoop", "MDH", "6000", 9},
    Supplier{"Zuivelhoeve Brabant", "ZB", "6000", 9},
    Supplier{"Vastgoed Centrum B.V.", "VC", "6300", 21},
    Supplier{"Eneco", "EN", "6300", 21},
    Supplier{"KPN Zakelijk", "KPN", "6400", 21},
    Supplier{"Office Centre", "OC", "6400", 21},
    Supplier{"Verpakkingen Direct", "PD", "6500", 21},
    Supplier{"Koffiebranderij \"Het Anker\"", "HA", "6000", 9},
    Supplier{"=Bol.com Zakelijk", "BOL", "6400", 21},
};

// Amounts are in cents. An invalid paidOn with paid at 0 means not paid; paid may also be below or
// above gross.
struct Purchase {
    QDate date;
    int index = 0;
    std::string supplier, number, account;
    std::int64_t net = 0, vat = 0, gross = 0, paid = 0;
    bool reversed = false;
    QDate paidOn;
    Json documentId;
};

// The gross amounts include VAT, and cash + card + online equals gross9 + gross21. The sales entry
// balances only while that holds.
struct SalesDayRow {
    QDate date;
    std::string source;
    std::int64_t gross9 = 0, gross21 = 0, vat9 = 0, vat21 = 0, cash = 0, card = 0, online = 0;
    bool posted = true;
};

// A negative amount is money leaving the bank. bookedTo is shown to the user, but quarterVat and
// entriesUpTo also compare its exact text to decide how a row is posted, so a changed wording must
// be changed there as well.
struct BankRow {
    QDate date;
    // Sorts the rows within a day and is part of the line's id: 0 and 1 payouts, 2 cash deposit, 3
    // drawing, 4 taxes, from 5 wages, from 10 card payments, from 1000 invoice payments.
    int order = 0; // unique within a day
    bool filler = false;
    std::string counterparty, description, status, invoices, bookedTo;
    std::int64_t amount = 0;
};

struct Line {
    std::string code;
    std::int64_t debit = 0, credit = 0;
};
// One posting. Its debits and credits should add up to the same sum; a reversed entry stays listed
// in the journal but is left out of the balances.
struct Entry {
    QDate date;
    std::string source, memo;
    bool reversed = false;
    std::vector<Line> lines;
    // Adds the debit side alone, which stands for the whole entry because the credit side is its
    // equal.
    std::int64_t total() const {
        std::int64_t t = 0;
        for (const auto& l : lines)
            t += l.debit;
        return t;
    }
};

// Gives yyyy-MM-dd, so the first seven characters are the month; an invalid date gives an empty
// string.
std::string iso(QDate d) {
    return d.toString(Qt::ISODate).toStdString();
}
QDate maxDate(QDate a, QDate b) {
    return a < b ? b : a;
}
QDate minDate(QDate a, QDate b) {
    return a < b ? a : b;
}

// Takes the VAT out of an amount that includes it, rounded to the nearest cent by adding half the
// divisor first. 1000 at 21% gives (21000 + 60) / 121 = 174. Meant for amounts of zero or more, so
// callers turn the sign of bank payments first.
std::int64_t vatOfGross(std::int64_t gross, int rate) {
    return (gross * rate + (100 + rate) / 2) / (100 + rate);
}

// Payments come at most this long after an invoice.
constexpr int kPaymentDays = 45;
// What the owner of a small business takes out each month.
constexpr std::int64_t kDrawingPerMonth = 600000;

// Walks the days of the period, cut to the first day of the books and today, and seeds a new Rng
// per invoice. An invoice therefore looks the same whichever period is asked for, while its
// payment also depends on b.today.
std::vector<Purchase> generatePurchases(const Books& b, QDate from, QDate to) {
    std::vector<Purchase> out;
    from = maxDate(from, firstDay());
    to = minDate(to, b.today);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        for (int i = 0; i < b.volume.purchasesPerDay; ++i) {
            Rng r(b.orgId, d.toJulianDay(), i, 0x5055);
            const Supplier& s = kSuppliers[std::size_t(r.in(0, kSuppliers.size() - 1))];
            Purchase p;
            p.date = d;
            p.index = i;
            p.supplier = s.name;
            p.account = s.account;
            p.net = r.in(450, 60000);
            // Adds 50 before dividing to round to the nearest cent: 455 at 9% is 4095, plus 50 is
            // 4145, which gives 41.
            p.vat = (p.net * s.rate + 50) / 100;
            p.gross = p.net + p.vat;
            p.reversed = r.chance(3);
            // Spacing the days 131 apart keeps the numbers of a year distinct while a day has at
            // most 131 invoices. Day 366 gives 47946 plus the index, well below 90000, so the
            // number keeps five digits.
            p.number = std::string(s.prefix) + "-" + std::to_string(d.year()) + "-" +
                       std::to_string(10000 + (d.dayOfYear() * 131 + i) % 90000);
            // roll serves twice: it decides whether a recent invoice is paid already, and how much
            // is paid. It is drawn before the pay day, and that order must stay.
            const int age = int(d.daysTo(b.today));
            const int roll = int(r.in(0, 99));
            const QDate payDay = d.addDays(r.in(3, kPaymentDays));
            // Up to 45 days old, an invoice is paid only with a roll below 50 and once its pay day
            // has come. After that, each one that is not reversed counts as paid on its pay day.
            // Part payments and overpayments need a roll of 88 or more, so they show up only on
            // older invoices: roll 90 on a gross of 10000 pays 6000, roll 97 pays 10500.
            if (!p.reversed && payDay <= b.today && (age > kPaymentDays || roll < 50)) {
                p.paidOn = payDay;
                // Mostly paid in full, some in part, a few paid twice over a fee.
                p.paid = roll < 88 ? p.gross : roll < 95 ? p.gross * 6 / 10 : p.gross + 500;
            }
            out.push_back(std::move(p));
        }
    }
    // The invoices booked through the chat (their journals are posted).
    for (const Json& inv : b.chatInvoices) {
        QDate d =
            QDate::fromString(QString::fromStdString(inv.value("invoice_date", std::string())), Qt::ISODate);
        // An invoice without a readable date cannot be placed in a period and is left out.
        if (!d.isValid() || d < from || d > to)
            continue;
        Purchase p;
        p.date = d;
        // Starts far above the indexes of the generated invoices of a day. paidOn and paid keep
        // their defaults, so these invoices count as unpaid and give no bank row.
        p.index = 100000 + int(out.size());
        p.supplier = inv.value("supplier", std::string());
        p.number = inv.value("invoice_number", std::string());
        // The expense account of the invoice's first line (ids 9100 to 9106
        // are 6000 to 6600 in the chart of the booking routes).
        p.account = "6100";
        const Json& lines = inv.value("lines", Json::array());
        if (lines.is_array() && !lines.empty() && lines[0].is_object()) {
            const std::string id = lines[0].value("expenseAccountId", std::string());
            // Checks the length and the digit before using them, so that 9104 becomes 6400 while a
            // missing or other id keeps 6100.
            if (id.size() == 4 && id.compare(0, 3, "910") == 0 && id[3] >= '0' && id[3] <= '6')
                p.account = std::string("6") + id[3] + "00";
        }
        p.net = inv.value("net_cents", std::int64_t(0));
        p.vat = inv.value("vat_cents", std::int64_t(0));
        p.gross = inv.value("gross_cents", std::int64_t(0));
        p.documentId = inv.value("document_id", Json());
        out.push_back(std::move(p));
    }
    // The chat invoices were appended at the end, so they must be sorted in by date. The stable
    // sort keeps generated invoices first within a day, in index order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Purchase& a, const Purchase& b) { return a.date < b.date; });
    return out;
}

// A business sells as much more as it spends: its purchases and card
// payments against those of a small business, in hundredths.
std::int64_t spendingScale(const Volume& v) {
    // The averages follow from the draws below: a card payment lies between 150 and 6000, so 3075
    // on average. A purchase averages 30225 net, plus 16.2% average VAT over the suppliers, or
    // about 35100. Change them together with those ranges.
    constexpr std::int64_t kPurchase = 35100, kCardPayment = 3075; // their average gross
    // The default Volume is the yardstick, so a business of that size gets exactly 100. The count
    // of card payments must be worked out as in generateFillers for the comparison to hold.
    const Volume small;
    const std::int64_t cards = std::max(1, v.bankPerDay - v.purchasesPerDay - 1);
    const std::int64_t smallCards = std::max(1, small.bankPerDay - small.purchasesPerDay - 1);
    return (v.purchasesPerDay * kPurchase + cards * kCardPayment) * 100 /
           (small.purchasesPerDay * kPurchase + smallCards * kCardPayment);
}

// The end is exclusive, unlike in the other generators: a caller that wants the last day included
// passes the day after it.
std::vector<SalesDayRow> generateSales(const Books& b, QDate from, QDate toExclusive) {
    std::vector<SalesDayRow> out;
    from = maxDate(from, firstDay());
    QDate to = minDate(toExclusive.addDays(-1), b.today);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        // Closed on Sundays, so no row at all rather than a row of zeros.
        if (d.dayOfWeek() == 7)
            continue;
        Rng r(b.orgId, d.toJulianDay(), 0, 0x53414C);
        // A business that spends more sells more.
        const std::int64_t scale = spendingScale(b.volume);
        SalesDayRow till;
        till.date = d;
        till.source = "Kassa";
        till.gross9 = r.in(22000, 176000) * scale / 100;
        till.gross21 = r.in(3300, 49500) * scale / 100;
        till.vat9 = vatOfGross(till.gross9, 9);
        till.vat21 = vatOfGross(till.gross21, 21);
        const std::int64_t total = till.gross9 + till.gross21;
        // Between 10 and 30 percent is cash and the card gets the rest, so the rounding of the
        // division cannot make the parts differ from the total.
        till.cash = total * r.in(10, 30) / 100;
        till.online = 0;
        till.card = total - till.cash;
        // Today and yesterday are still drafts; from two days back a day counts as posted and
        // enters the ledger.
        till.posted = d.daysTo(b.today) > 1;
        out.push_back(till);
        // Friday and Saturday, since Sunday was skipped above. This draw comes after those of the
        // till, so the till's figures do not depend on it.
        if (d.dayOfWeek() >= 5) {
            SalesDayRow web;
            web.date = d;
            web.source = "Thuisbezorgd";
            web.gross9 = r.in(5500, 44000) * scale / 100;
            web.vat9 = vatOfGross(web.gross9, 9);
            web.online = web.gross9;
            web.posted = till.posted;
            out.push_back(web);
        }
    }
    return out;
}

constexpr std::array kShops{"Albert Heijn", "Shell Station", "Bol.com", "Gamma",       "Parkeren Amsterdam",
                            "Makro",        "Hanos",         "PostNL",  "NS Zakelijk", "Action"};

// How long a bank line waits for the owner before the books book it.
constexpr int kBooksOpenDays = 3;

// The id of a bank line: its day and its place in the day.
std::string booksBankLineId(const QDate& date, int order) {
    return "bl-" + std::to_string(date.toJulianDay()) + "-" + std::to_string(order);
}

// Small card payments and fees up to the day's volume (the payments of
// invoices and the payout come to about one more than the invoices of a day).
std::vector<BankRow> generateFillers(const Books& b, QDate from, QDate to) {
    std::vector<BankRow> out;
    from = maxDate(from, firstDay());
    to = minDate(to, b.today);
    // The one subtracted leaves room for the payout. For 278 bank lines and 55 purchases a day
    // this gives 222 card payments; at least one remains however small the volume.
    const int fillers = std::max(1, b.volume.bankPerDay - b.volume.purchasesPerDay - 1);
    // Without this check a period that ends before it starts would give a negative count, which
    // turns into a huge size and makes reserve throw.
    if (from <= to)
        out.reserve(std::size_t(from.daysTo(to) + 1) * std::size_t(fillers));
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const std::string description = "Betaalautomaat " + iso(d) + " pas 042";
        for (int i = 0; i < fillers; ++i) {
            Rng r(b.orgId, d.toJulianDay(), i, 0x42414E);
            BankRow row;
            row.date = d;
            row.order = 10 + i;
            row.filler = true;
            row.counterparty = kShops[std::size_t(r.in(0, kShops.size() - 1))];
            row.description = description;
            row.amount = -r.in(150, 6000);
            const int age = int(d.daysTo(b.today));
            const int roll = int(r.in(0, 99));
            // About one row in a hundred is a possible duplicate whatever its age. It gets no
            // bookedTo, and so stays out of the ledger and the VAT.
            row.status = roll == 0 ? "REVIEW_DUPLICATE" : age > kBooksOpenDays ? "BOOKED" : "OPEN";
            if (row.status == "OPEN" && b.bookedLines.count(booksBankLineId(d, row.order)))
                row.status = "BOOKED"; // booked by the owner in the bank review
            if (row.status == "BOOKED")
                row.bookedTo = "6100 Algemene kosten";
            out.push_back(std::move(row));
        }
    }
    return out;
}

// The VAT of a quarter as the books hold it: charged on the sales days,
// paid on the purchase invoices and on the booked card payments.
struct VatPayment {
    QDate date;
    std::string label;
    std::int64_t output = 0, input = 0;
};

// The integer division drops the month within the quarter: May gives (5 - 1) / 3 * 3 + 1 = 4, so 1
// April.
QDate quarterStart(QDate day) {
    return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
}

// The deadline of the quarter that starts on `start`.
QDate vatDeadline(QDate start) {
    return quarterDeadline(start);
}

// Adds up the same rows that entriesUpTo posts to 1810 and 1510, so the payment clears exactly
// what the quarter put on those accounts. vatPayments asks for it once the deadline has come; by
// then the sales days are posted and the card payments are past their open days.
VatPayment quarterVat(const Books& b, QDate start) {
    const QDate end = start.addMonths(3).addDays(-1);
    VatPayment v;
    v.date = vatDeadline(start);
    v.label = "Q" + std::to_string((start.month() - 1) / 3 + 1) + " " + std::to_string(start.year());
    for (const SalesDayRow& s : generateSales(b, start, end.addDays(1)))
        v.output += s.vat9 + s.vat21;
    for (const Purchase& p : generatePurchases(b, start, end))
        if (!p.reversed)
            v.input += p.vat;
    // Open rows and possible duplicates have an empty bookedTo and are passed over, just as in the
    // ledger.
    for (const BankRow& r : generateFillers(b, start, end))
        if (r.bookedTo == "6100 Algemene kosten")
            v.input += vatOfGross(-r.amount, 21);
    return v;
}

// The VAT payments whose deadline falls between `from` and `to` (and not
// after today).
std::vector<VatPayment> vatPayments(const Books& b, QDate from, QDate to) {
    std::vector<VatPayment> out;
    to = minDate(to, b.today);
    // Starts at the first quarter of the books and stops at the first deadline after the period.
    // Deadlines before `from` are skipped without adding up their quarter, which is the costly
    // part.
    for (QDate start = quarterStart(firstDay()); vatDeadline(start) <= to; start = start.addMonths(3))
        if (vatDeadline(start) >= from)
            out.push_back(quarterVat(b, start));
    return out;
}

// Collects the rows by kind, each kind cut to the period, and sorts them at the end. The kinds
// reach back differently far, since a payment can belong to an invoice or a sale from before the
// period.
std::vector<BankRow> generateBank(const Books& b, QDate from, QDate to) {
    std::vector<BankRow> out;
    from = maxDate(from, firstDay());
    to = minDate(to, b.today);
    if (from > to)
        return out;
    // Payments of the invoices paid in the period.
    for (const Purchase& p : generatePurchases(b, from.addDays(-kPaymentDays), to)) {
        if (!p.paidOn.isValid() || p.paidOn < from || p.paidOn > to || p.paid == 0)
            continue;
        BankRow row;
        row.date = p.paidOn;
        row.order = 1000 + p.index;
        row.counterparty = p.supplier;
        row.description = "Factuur " + p.number + "\nBetaling  via   internetbankieren";
        row.amount = -p.paid;
        row.status = "BOOKED";
        // bookedTo stays empty here: the ledger posts this payment together with its purchase, and
        // a text here could make it count twice.
        row.invoices = p.number;
        out.push_back(std::move(row));
    }
    // Card receipts of the till and the platform payouts.
    for (const SalesDayRow& s : generateSales(b, from.addDays(-1), to)) {
        QDate d = s.date.addDays(1);
        if (d < from || d > to || (s.card == 0 && s.online == 0))
            continue;
        BankRow row;
        row.date = d;
        row.order = s.source == "Kassa" ? 0 : 1;
        row.counterparty = s.source == "Kassa" ? "Worldline Betaalautomaat" : "Thuisbezorgd.nl";
        row.description = "Uitbetaling " + iso(s.date);
        row.amount = s.source == "Kassa" ? s.card : s.online;
        row.status = d.daysTo(b.today) > kBooksOpenDays || b.bookedLines.count(booksBankLineId(d, row.order))
                         ? "BOOKED"
                         : "OPEN";
        row.bookedTo = "1100 Bank / omzet " + iso(s.date);
        out.push_back(std::move(row));
    }
    for (BankRow& row : generateFillers(b, from, to))
        out.push_back(std::move(row));
    // The till's cash of the week before goes to the bank every Monday.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (d.dayOfWeek() != 1)
            continue;
        std::int64_t cash = 0;
        // Asks for the full week, Monday up to and including Sunday, even when the period starts
        // on this Monday, so the deposit does not depend on the period shown. The latest sales day
        // in it is Saturday, two days back, and so already posted.
        for (const SalesDayRow& s : generateSales(b, d.addDays(-7), d))
            cash += s.cash;
        if (cash == 0)
            continue;
        BankRow row;
        row.date = d;
        row.order = 2;
        row.counterparty = "Kas";
        row.description = "Storting kasgeld week " + std::to_string(d.addDays(-7).weekNumber());
        row.amount = cash;
        row.status = "BOOKED";
        row.bookedTo = "1000 Kas";
        out.push_back(std::move(row));
    }
    // The owner's monthly drawing.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (d.day() != 25)
            continue;
        BankRow row;
        row.date = d;
        row.order = 3;
        row.counterparty = "Eigenaar";
        row.description = "Privéopname " + iso(d).substr(0, 7);
        // Grows with the size of the business: a scale of 250 gives 600000 * 250 / 100 = 1500000
        // cents taken out.
        row.amount = -kDrawingPerMonth * spendingScale(b.volume) / 100;
        row.status = "BOOKED";
        row.bookedTo = "0900 Eigen vermogen";
        out.push_back(std::move(row));
    }
    // The net wages and the payroll taxes of the posted pay months.
    for (const PayrollMonth& m : b.payroll) {
        if (m.reversed)
            continue;
        const QDate netDay = m.netPaidOn();
        if (netDay >= from && netDay <= to) {
            int n = 0;
            for (const auto& [name, net] : m.nets) {
                BankRow row;
                row.date = netDay;
                // One row per employee, numbered in the order of the slips.
                row.order = 5 + n++;
                row.counterparty = name;
                row.description = "Salaris " + iso(m.first).substr(0, 7);
                // The debt on 1410 was booked as m.net, so it returns to zero only if these
                // separate amounts add up to it.
                row.amount = -net;
                row.status = "BOOKED";
                row.bookedTo = "1410 Nettolonen te betalen";
                out.push_back(std::move(row));
            }
        }
        const QDate taxDay = m.taxPaidOn();
        if (taxDay >= from && taxDay <= to) {
            BankRow row;
            row.date = taxDay;
            row.order = 4;
            row.counterparty = "Belastingdienst";
            row.description = "Loonheffingen " + iso(m.first).substr(0, 7);
            // The same sum that entriesUpTo credits to 1400 for the month, so that paying it
            // settles the debt.
            row.amount = -(m.wageTax + m.premiums);
            row.status = "BOOKED";
            row.bookedTo = "1400 Af te dragen loonheffingen";
            out.push_back(std::move(row));
        }
    }
    // The VAT of each quarter, paid on its deadline.
    for (const VatPayment& v : vatPayments(b, from, to)) {
        BankRow row;
        row.date = v.date;
        row.order = 4;
        row.counterparty = "Belastingdienst";
        row.description = "Btw " + v.label;
        // Negative when the business owes VAT, positive when it gets a refund.
        row.amount = v.input - v.output;
        row.status = "BOOKED";
        row.bookedTo = "1810 Af te dragen btw";
        out.push_back(std::move(row));
    }
    // Sorts by day and then by the order number; the stable sort keeps rows with the same number
    // in the sequence they were added.
    std::stable_sort(out.begin(), out.end(), [](const BankRow& a, const BankRow& b) {
        return a.date != b.date ? a.date < b.date : a.order < b.order;
    });
    return out;
}

// Every posted entry from the first day of the books up to `to`.
std::vector<Entry> entriesUpTo(const Books& b, QDate to) {
    std::vector<Entry> out;
    // Equity takes the sum of bank and cash, so the books start in balance.
    out.push_back({firstDay(),
                   "OPENING",
                   "Beginbalans",
                   false,
                   {{"1100", b.openingBank, 0}, {"1000", 50000, 0}, {"0900", 0, b.openingBank + 50000}}});
    // The pay months: wages, premiums and travel as costs, the net wages
    // and the taxes as debts until they are paid from the bank.
    for (const PayrollMonth& m : b.payroll) {
        if (m.bookedOn() > to)
            continue;
        // Balances only when net = gross - wageTax + travel, as the premiums stand on both sides.
        // For example, gross 300000, tax 60000 and travel 10000 need a net of 250000.
        Entry e{m.bookedOn(), "PAYROLL_MONTH", "Loonjournaal " + iso(m.first).substr(0, 7), m.reversed, {}};
        e.lines.push_back({"4000", m.gross, 0});
        if (m.premiums)
            e.lines.push_back({"4100", m.premiums, 0});
        if (m.travel)
            e.lines.push_back({"4200", m.travel, 0});
        e.lines.push_back({"1410", 0, m.net});
        e.lines.push_back({"1400", 0, m.wageTax + m.premiums});
        out.push_back(std::move(e));
    }
    for (const Purchase& p : generatePurchases(b, firstDay(), to)) {
        out.push_back({p.date,
                       "PURCHASE_INVOICE",
                       p.supplier + " " + p.number,
                       p.reversed,
                       {{p.account, p.net, 0}, {"1510", p.vat, 0}, {"1600", 0, p.gross}}});
        // The payment is posted here from the purchase itself, not from its bank row. A part
        // payment leaves the rest as a debt on 1600, and an overpayment leaves a claim there.
        if (p.paidOn.isValid() && p.paidOn <= to)
            out.push_back({p.paidOn,
                           "BANK_LINE",
                           "Betaling " + p.supplier,
                           false,
                           {{"1600", p.paid, 0}, {"1100", 0, p.paid}}});
    }
    // The day after `to` is passed because the end is exclusive.
    for (const SalesDayRow& s : generateSales(b, firstDay(), to.addDays(1))) {
        if (!s.posted)
            continue;
        Entry e{s.date, "SALES_DAY", s.source + " " + iso(s.date), false, {}};
        if (s.cash)
            e.lines.push_back({"1000", s.cash, 0});
        // The receipts are put on the bank account on the day of sale, although the bank row
        // follows a day later. That row must therefore not be posted again below.
        if (s.card + s.online)
            e.lines.push_back({"1100", s.card + s.online, 0});
        if (s.gross9)
            e.lines.push_back({"8000", 0, s.gross9 - s.vat9});
        if (s.gross21)
            e.lines.push_back({"8010", 0, s.gross21 - s.vat21});
        e.lines.push_back({"1810", 0, s.vat9 + s.vat21});
        out.push_back(std::move(e));
    }
    // Posts only the kinds named below. Rows for invoice payments, payouts and VAT match no branch
    // on purpose: they are posted from the purchases, the sales days and vatPayments, and a second
    // posting would double them on 1100.
    for (const BankRow& r : generateBank(b, firstDay(), to)) {
        if (r.status != "BOOKED")
            continue;
        if (r.bookedTo == "6100 Algemene kosten") {
            const std::int64_t gross = -r.amount;
            // Card payments are taken to include 21% VAT, as in quarterVat. A payment of 1210
            // splits into 1000 costs and 210 VAT.
            const std::int64_t vat = vatOfGross(gross, 21);
            out.push_back({r.date,
                           "BANK_LINE",
                           r.counterparty,
                           false,
                           {{"6100", gross - vat, 0}, {"1510", vat, 0}, {"1100", 0, gross}}});
        } else if (r.bookedTo == "1000 Kas") {
            out.push_back(
                {r.date, "BANK_LINE", r.description, false, {{"1100", r.amount, 0}, {"1000", 0, r.amount}}});
        } else if (r.bookedTo == "1410 Nettolonen te betalen" ||
                   r.bookedTo == "1400 Af te dragen loonheffingen") {
            // The account code is read from the first four characters of bookedTo, so that text
            // must begin with the code.
            out.push_back({r.date,
                           "BANK_LINE",
                           r.counterparty + " " + r.description,
                           false,
                           {{r.bookedTo.substr(0, 4), -r.amount, 0}, {"1100", 0, -r.amount}}});
        } else if (r.bookedTo == "0900 Eigen vermogen") {
            out.push_back({r.date,
                           "BANK_LINE",
                           r.description,
                           false,
                           {{"0900", -r.amount, 0}, {"1100", 0, -r.amount}}});
        }
    }
    for (const VatPayment& v : vatPayments(b, firstDay(), to)) {
        // Clears both VAT accounts and lets the bank take the difference. With 50000 charged and
        // 30000 paid, 1810 is debited 50000, 1510 credited 30000 and the bank credited 20000; when
        // more was paid than charged, the bank is debited instead.
        Entry e{v.date, "BANK_LINE", "Btw " + v.label, false, {{"1810", v.output, 0}, {"1510", 0, v.input}}};
        if (v.output >= v.input)
            e.lines.push_back({"1100", 0, v.output - v.input});
        else
            e.lines.push_back({"1100", v.input - v.output, 0});
        out.push_back(std::move(e));
    }
    // Stable, so that entries of one day keep the sequence in which they were added and the
    // running balances come out the same each time.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
    return out;
}

struct Balance {
    std::int64_t opening = 0, debit = 0, credit = 0;
};

// Per account: the opening balance at `from` and the movements up to `to`.
// Result accounts start each year at zero; earlier years' results sit in
// the profit reserve.
std::map<std::string, Balance> balances(const std::vector<Entry>& entries, QDate from, QDate to) {
    std::map<std::string, Balance> out;
    const QDate yearStart(from.year(), 1, 1);
    for (const Entry& e : entries) {
        if (e.reversed || e.date > to)
            continue;
        for (const Line& l : e.lines) {
            const Account* a = accountOf(l.code);
            if (!a)
                continue;
            if (e.date >= from) {
                out[l.code].debit += l.debit;
                out[l.code].credit += l.credit;
            } else if (!resultAccount(*a) || e.date >= yearStart) {
                out[l.code].opening += l.debit - l.credit;
            } else {
                // Moving the amount instead of dropping it keeps the sum over the accounts at
                // zero.
                out["0500"].opening += l.debit - l.credit;
            }
        }
    }
    return out;
}

} // namespace

// The lower limit of the generators and the date of the opening entry. Rows are seeded by their
// own date, so moving it adds or removes days without changing the others, but the balances do
// change.
QDate firstDay() {
    return QDate(2025, 1, 1);
}

// The posting day, held within the month: March posted on 20 March is booked that day, posted on 5
// April it is booked on 31 March, and posted in February on 1 March.
QDate PayrollMonth::bookedOn() const {
    // A month posted before its end is booked the day it is posted.
    return minDate(first.addMonths(1).addDays(-1), maxDate(first, postedOn));
}

// The fifth of the next month, or the posting day if that is later, so that no wages leave the
// bank before the month is posted.
QDate PayrollMonth::netPaidOn() const {
    return maxDate(postedOn, first.addMonths(1).addDays(4));
}

// The last day of the next month, or the posting day if later: March is paid on 30 April.
QDate PayrollMonth::taxPaidOn() const {
    return maxDate(postedOn, first.addMonths(2).addDays(-1));
}

// Accepts any day of the quarter and gives the last day of the month after it: 17 May 2025 belongs
// to the quarter from 1 April, so the answer is 31 July.
QDate quarterDeadline(QDate day) {
    const QDate start(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    return start.addMonths(4).addDays(-1);
}

Volume volumeOf(std::int64_t orgId) {
    // The demo coffee bar is the large one: a year of about 20,000 purchase
    // invoices and 100,000 bank lines.
    if (orgId == 104)
        return {55, 278};
    // The defaults of Volume, which spendingScale also measures against; such a business has a
    // scale of 100.
    return {};
}

// Reads the state once and leaves a self-contained value that the other functions work from. An
// input added here that changes the rows must go into inputsKey too, or figures will return old
// results.
Books booksOf(State& state, std::int64_t orgId) {
    Books b;
    b.orgId = orgId;
    b.volume = volumeOf(orgId);
    // Taken once, so that the parts of one answer agree on the age of a row even when midnight
    // passes in between.
    b.today = QDate::currentDate();
    b.bookedLines = state.area<BankVatArea>().bookedLines(orgId);
    if (const auto opening = state.area<QuestionsArea>().openingBank(orgId))
        b.openingBank = *opening;
    // The pay months that were posted (and those replaced since).
    for (const Json& run : state.area<PayrollArea>().runsOf(orgId)) {
        const std::string status = run.value("status", std::string());
        const QDate posted =
            QDate::fromString(QString::fromStdString(run.value("posted_on", std::string())), Qt::ISODate);
        // Runs in another status, or without a readable posting date, are not in the books. The
        // check comes before the totals are read, because at() throws when they are missing.
        if ((status != "POSTED" && status != "REVERSED") || !posted.isValid())
            continue;
        const Json& t = run.at("totals");
        PayrollMonth m;
        // The totals hold year and month, and adding -01 makes a full date: 2025-03 becomes 1
        // March 2025.
        m.first =
            QDate::fromString(QString::fromStdString(t.value("month", std::string())) + "-01", Qt::ISODate);
        if (!m.first.isValid())
            continue;
        m.reversed = status == "REVERSED";
        m.postedOn = posted;
        const auto cents = [&t](const char* key) { return t.value(key, std::int64_t(0)); };
        m.gross = cents("gross");
        m.wageTax = cents("wageTax");
        m.travel = cents("travel");
        m.net = cents("net");
        // The five employer premiums are kept as one sum, which is booked both as a cost on 4100
        // and as part of the debt on 1400.
        m.premiums = cents("awf") + cents("aof") + cents("whk") + cents("wko") + cents("zvw");
        for (const Json& slip : run.value("slips", Json::array()))
            m.nets.emplace_back(slip.value("full_name", std::string()),
                                slip.value("net_cents", std::int64_t(0)));
        b.payroll.push_back(std::move(m));
    }
    DocumentsArea& documents = state.area<DocumentsArea>();
    for (const Json& inv : documents.invoices(orgId)) {
        const Json& journalId = inv.value("journal_id", Json());
        // An invoice counts only while a journal with its id has the status POSTED; otherwise it
        // stays out of the purchases, the VAT and the balances.
        bool posted = false;
        for (const Json& j : documents.journals(orgId))
            if (j.value("id", Json()) == journalId && j.value("status", std::string()) == "POSTED")
                posted = true;
        if (posted)
            b.chatInvoices.push_back(inv);
    }
    return b;
}

Json purchaseInvoices(const Books& b, QDate from, QDate to) {
    Json out = Json::array();
    for (const Purchase& p : generatePurchases(b, from, to)) {
        const Account* a = accountOf(p.account);
        // The id is the day number times 1000 plus the place in the day: index 7 on 1 January 2025
        // gives 2460677007. openPurchaseInvoices builds its ids from the same number.
        out.push_back(Json{{"id", p.date.toJulianDay() * 1000 + p.index},
                           {"invoice_date", iso(p.date)},
                           {"supplier", p.supplier},
                           {"invoice_number", p.number},
                           {"accounts", std::string(p.account) + " " + (a ? a->name : "")},
                           {"net_cents", p.net},
                           {"vat_cents", p.vat},
                           {"gross_cents", p.gross},
                           {"paid_cents", p.paid},
                           {"credited_cents", 0},
                           {"status", p.reversed ? "REVERSED" : "POSTED"},
                           {"paid_on", p.paidOn.isValid() ? Json(iso(p.paidOn)) : Json()},
                           {"document_id", p.documentId.is_number_integer()
                                               ? Json(std::to_string(p.documentId.get<std::int64_t>()))
                                               : p.documentId}});
    }
    return out;
}

// Checked before a period is used: both dates must be valid and in order. A single day is allowed,
// and so is an end exactly 100 years after the start.
bool periodAnswered(QDate from, QDate to) {
    return from.isValid() && to.isValid() && from <= to && to <= from.addYears(100);
}

Json bankLines(const Books& b, QDate from, QDate to) {
    Json out = Json::array();
    const std::vector<BankRow> rows = generateBank(b, from, to);
    // Json has no reserve of its own, so the array inside is used; a long period would otherwise
    // move its rows again and again while growing.
    out.get_ref<Json::array_t&>().reserve(rows.size());
    for (const BankRow& r : rows) {
        Json line{{"booking_date", iso(r.date)},
                  {"counterparty", r.counterparty},
                  {"description", r.description},
                  {"amount_cents", r.amount},
                  {"status", r.status}};
        // The two optional keys are left out when empty instead of being sent as empty strings.
        if (!r.invoices.empty())
            line["invoices"] = r.invoices;
        if (!r.bookedTo.empty())
            line["booked_to"] = r.bookedTo;
        out.push_back(std::move(line));
    }
    return out;
}

namespace {

// Shops whose card payments always go to the same costs: their suggestion
// is certain. The others are proposed with less confidence.
bool booksSteadyShop(const std::string& shop) {
    return shop == "Shell Station" || shop == "Parkeren Amsterdam" || shop == "NS Zakelijk" ||
           shop == "PostNL";
}

// Shops that send an invoice for a card payment.
bool booksInvoicingShop(const std::string& shop) {
    return shop == "Bol.com" || shop == "Makro" || shop == "Hanos" || shop == "Gamma";
}

// How far back the bank review asks for missing invoices.
constexpr int kBooksMissingDays = 30;

} // namespace

// Goes through the rows backwards to list the newest first. Lines older than kBooksOpenDays are
// not open any more, so a window of one day more than that misses none.
Json openBankLines(const Books& b) {
    Json out = Json::array();
    const auto rows = generateBank(b, b.today.addDays(-kBooksOpenDays - 1), b.today);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const BankRow& r = *it;
        if (r.status != "OPEN")
            continue;
        Json suggestion;
        // Only payouts and card payments can be open, so a positive amount is a payout of card or
        // platform sales.
        if (r.amount > 0)
            suggestion = Json{{"category", "CARD_SETTLEMENT"}, {"confidence", "high"}};
        else if (r.filler && r.counterparty != "Action") // a shop of everything: the owner says what it was
            suggestion = Json{{"category", "EXPENSE"},
                              {"confidence", booksSteadyShop(r.counterparty) ? "high" : "medium"},
                              {"expenseCode", "6100"}};
        Json line{{"id", booksBankLineId(r.date, r.order)},
                  {"status", "OPEN"},
                  {"counterparty", r.counterparty},
                  {"description", r.description},
                  {"booking_date", iso(r.date)},
                  {"amount_cents", r.amount},
                  {"own_iban", "NL91ABNA0417164300"},
                  {"bookingBlocked", false}};
        // The key is absent when there is no proposal, as for a payment at Action.
        if (!suggestion.is_null())
            line["suggestion"] = std::move(suggestion);
        out.push_back(std::move(line));
    }
    return out;
}

Json openPurchaseInvoices(const Books& b) {
    Json out = Json::array();
    // Older invoices are paid in full (or reversed) by the books' own rules.
    for (const Purchase& p : generatePurchases(b, b.today.addDays(-2 * kPaymentDays), b.today)) {
        // An overpaid invoice has nothing left to pay and is skipped like a fully paid one, which
        // also keeps the remaining amount above zero.
        if (p.reversed || p.paid >= p.gross)
            continue;
        out.push_back(Json{{"id", "pi-" + std::to_string(p.date.toJulianDay() * 1000 + p.index)},
                           {"supplier", p.supplier},
                           {"invoice_number", p.number},
                           {"invoice_date", iso(p.date)},
                           {"remaining_cents", p.gross - p.paid}});
    }
    return out;
}

// Groups the recent card payments per shop that sends invoices, booked or not. The map returns the
// shops in alphabetical order.
Json missingDocuments(const Books& b) {
    struct Group {
        int count = 0;
        std::vector<std::string> dates;
        std::int64_t total = 0;
    };
    std::map<std::string, Group> groups;
    for (const BankRow& r : generateFillers(b, b.today.addDays(-kBooksMissingDays), b.today)) {
        if (!booksInvoicingShop(r.counterparty) || r.status == "REVIEW_DUPLICATE")
            continue;
        Group& g = groups[r.counterparty];
        ++g.count;
        g.total += -r.amount;
        // The rows arrive in date order, so comparing with the last date is enough to list a day
        // once. Two payments on one day give count 2 and one date.
        if (g.dates.empty() || g.dates.back() != iso(r.date))
            g.dates.push_back(iso(r.date));
    }
    Json out = Json::array();
    for (const auto& [shop, g] : groups)
        out.push_back(
            Json{{"counterparty", shop}, {"count", g.count}, {"dates", g.dates}, {"totalCents", g.total}});
    return out;
}

Json salesDays(const Books& b, QDate from, QDate toExclusive) {
    Json out = Json::array();
    for (const SalesDayRow& s : generateSales(b, from, toExclusive))
        out.push_back(Json{{"sales_date", iso(s.date)},
                           {"source", s.source},
                           {"gross_9_cents", s.gross9},
                           {"gross_21_cents", s.gross21},
                           {"vat_9_cents", s.vat9},
                           {"vat_21_cents", s.vat21},
                           {"cash_cents", s.cash},
                           {"card_cents", s.card},
                           {"online_cents", s.online},
                           {"status", s.posted ? "POSTED" : "DRAFT"}});
    return out;
}

Json trialBalance(const Books& b, QDate from, QDate to) {
    // Not const, because the lookup below adds a zero balance for an account without postings;
    // that way the full chart is listed.
    auto totals = balances(entriesUpTo(b, to), from, to);
    Json accounts = Json::array();
    for (const Account& a : kAccounts) {
        const Balance& t = totals[a.code];
        accounts.push_back(Json{{"code", a.code},
                                {"name", a.name},
                                {"kind", a.kind},
                                {"openingCents", t.opening},
                                {"debitCents", t.debit},
                                {"creditCents", t.credit},
                                {"closingCents", t.opening + t.debit - t.credit}});
    }
    return Json{{"from", iso(from)}, {"to", iso(to)}, {"accounts", accounts}};
}

namespace {

// The figures of the large demo books take seconds to add up from 2015 on,
// and home asks for them on every visit: they are kept per state of the books.
struct FiguresMemo {
    std::mutex mutex;
    std::map<std::string, Figures> byBooks;
};

Figures addUpFigures(const Books& b);

} // namespace

// Holds every input the rows depend on, including today, so a new day or a changed booking leads
// to a new key. A field left out would make figures answer with amounts from before the change.
std::string inputsKey(const Books& b) {
    std::string key = std::to_string(b.orgId) + '|' + std::to_string(b.volume.purchasesPerDay) + '|' +
                      std::to_string(b.volume.bankPerDay) + '|' + iso(b.today) + '|' + b.chatInvoices.dump() +
                      '|' + std::to_string(b.openingBank) + '|';
    for (const PayrollMonth& m : b.payroll) {
        key += iso(m.first) + (m.reversed ? "R" : "P") + iso(m.postedOn);
        for (const std::int64_t v : {m.gross, m.premiums, m.wageTax, m.travel, m.net})
            key += ':' + std::to_string(v);
        for (const auto& [name, net] : m.nets)
            key += ':' + name + '=' + std::to_string(net);
        key += ',';
    }
    key += '|';
    for (const std::string& line : b.bookedLines)
        key += line + ',';
    return key;
}

// The lock is not held while adding up, so other requests for known books need not wait. Two
// threads may then work out the same key at once; both get equal figures, and emplace keeps the
// first.
Figures figures(const Books& b) {
    static FiguresMemo memo;
    const std::string key = inputsKey(b);
    {
        const std::lock_guard lock(memo.mutex);
        if (const auto it = memo.byBooks.find(key); it != memo.byBooks.end())
            return it->second;
    }
    const Figures f = addUpFigures(b);
    const std::lock_guard lock(memo.mutex);
    // Keys of earlier days and states are not asked for again, so the map is simply emptied once
    // it holds more than 64 entries.
    if (memo.byBooks.size() > 64)
        memo.byBooks.clear();
    memo.byBooks.emplace(key, f);
    return f;
}

namespace {

Figures addUpFigures(const Books& b) {
    const QDate yearStart(b.today.year(), 1, 1);
    // With the period starting on 1 January, the result accounts open at zero, and their closing
    // balance is the result of this year alone.
    auto totals = balances(entriesUpTo(b, b.today), yearStart, b.today);
    const auto closing = [&](const char* code) {
        const Balance& t = totals[code];
        return t.opening + t.debit - t.credit;
    };
    Figures f;
    f.bank = closing("1100");
    f.cash = closing("1000");
    // Debts close negative in debit minus credit, so the sign is turned to show an amount owed as
    // positive.
    f.creditors = -closing("1600");
    // Charged VAT and VAT to be reclaimed are taken together: -50000 on 1810 and 30000 on 1510
    // give 20000 owed.
    f.vatOwed = -(closing("1810") + closing("1510"));
    f.wagesOwed = -closing("1410");
    f.payrollTaxOwed = -closing("1400");
    for (const PayrollMonth& m : b.payroll) {
        // Skips the months that are not in the balances either, so that the counts belong to the
        // amounts above.
        if (m.reversed || m.bookedOn() > b.today)
            continue;
        if (m.netPaidOn() > b.today)
            f.wagePayments += int(m.nets.size());
        if (m.taxPaidOn() > b.today)
            ++f.payrollTaxMonths;
    }
    for (const Account& a : kAccounts)
        if (resultAccount(a))
            f.profitYear -= closing(a.code);
    return f;
}

} // namespace

// Uses one list of entries for both the balances and the lines, so the running balance ends at
// closingCents. An unknown code gives zeros and no lines.
Json accountLines(const Books& b, const std::string& code, QDate from, QDate to) {
    const auto entries = entriesUpTo(b, to);
    auto totals = balances(entries, from, to);
    const Balance& t = totals[code];
    std::int64_t running = t.opening;
    Json lines = Json::array();
    for (const Entry& e : entries) {
        // Must skip the same entries as balances does, or the running balance would drift away
        // from the closing amount.
        if (e.reversed || e.date < from || e.date > to)
            continue;
        for (const Line& l : e.lines) {
            if (l.code != code)
                continue;
            running += l.debit - l.credit;
            lines.push_back(Json{{"date", iso(e.date)},
                                 {"memo", e.memo},
                                 {"source", e.source},
                                 {"debitCents", l.debit},
                                 {"creditCents", l.credit},
                                 {"balanceCents", running}});
        }
    }
    return Json{
        {"openingCents", t.opening}, {"closingCents", t.opening + t.debit - t.credit}, {"lines", lines}};
}

Json journals(const Books& b, QDate from, QDate to) {
    Json out = Json::array();
    // Reversed entries are listed too, marked by their status, although the balances leave them
    // out.
    for (const Entry& e : entriesUpTo(b, to)) {
        if (e.date < from)
            continue;
        Json lines = Json::array();
        for (const Line& l : e.lines) {
            const Account* a = accountOf(l.code);
            lines.push_back(Json{{"code", l.code},
                                 {"name", a ? a->name : ""},
                                 {"debitCents", l.debit},
                                 {"creditCents", l.credit}});
        }
        out.push_back(Json{{"date", iso(e.date)},
                           {"source", e.source},
                           {"memo", e.memo},
                           {"status", e.reversed ? "REVERSED" : "POSTED"},
                           {"totalCents", e.total()},
                           {"lines", lines}});
    }
    return Json{{"journals", out}};
}

Json vatReturn(const Books& b, QDate day) {
    const int q = (day.month() - 1) / 3;
    const QDate start(day.year(), q * 3 + 1, 1);
    const QDate end = start.addMonths(3).addDays(-1);
    const QDate deadline = quarterDeadline(start);
    std::int64_t base9 = 0, vat9 = 0, base21 = 0, vat21 = 0, input = 0;
    for (const SalesDayRow& s : generateSales(b, start, end.addDays(1))) {
        base9 += s.gross9 - s.vat9;
        vat9 += s.vat9;
        base21 += s.gross21 - s.vat21;
        vat21 += s.vat21;
    }
    for (const Entry& e : entriesUpTo(b, end))
        if (!e.reversed && e.date >= start)
            for (const Line& l : e.lines)
                if (l.code == "1510")
                    input += l.debit;
    const std::int64_t due = vat9 + vat21;
    auto euros = [](std::int64_t cents) { return cents / 100; };
    // Adds the amounts after rounding each down to whole euros, so that box 5a equals 1a plus 1b
    // as shown.
    const std::int64_t dueEuros = euros(vat21) + euros(vat9);
    // Rounds up to whole euros, so 12301 cents become 124, while the VAT due is rounded down:
    // 12345 cents become 123. Both roundings favour the business.
    const std::int64_t inputEuros = (input + 99) / 100;
    Json boxes{{"1a", {{"base", euros(base21)}, {"vat", euros(vat21)}}},
               {"1b", {{"base", euros(base9)}, {"vat", euros(vat9)}}},
               {"1c", {{"base", 0}, {"vat", 0}}},
               {"1d", {{"base", 0}, {"vat", 0}}},
               {"1e", {{"base", 0}}},
               {"2a", {{"base", 0}, {"vat", 0}}},
               {"3a", {{"base", 0}}},
               {"3b", {{"base", 0}}},
               {"4a", {{"base", 0}, {"vat", 0}}},
               {"4b", {{"base", 0}, {"vat", 0}}},
               {"5a", dueEuros},
               {"5b", inputEuros},
               {"5g", dueEuros - inputEuros}};
    // The exact amounts beside the rounded boxes; 5g here can differ from the whole euros above.
    Json cents{{"1a", vat21}, {"1b", vat9}, {"5a", due}, {"5b", input}, {"5g", due - input}};
    return Json{{"start", iso(start)},
                {"end", iso(end)},
                {"deadline", iso(deadline)},
                {"status", deadline < b.today ? "FILED" : "DRAFT"},
                {"label", "Q" + std::to_string(q + 1) + " " + std::to_string(day.year())},
                {"boxes", boxes},
                {"cents", cents}};
}

} // namespace localservice::books
