/*
 * Turns the service's JSON answers into plain values for open bank lines, people, invoices and
 * missing payments, and turns a booking decision back into a JSON body. Each list decoder first
 * passes its answer through objectList, so a malformed answer throws before any entry is built.
 * Directory then resolves the ids in a suggestion to names from those decoded lists. A booking
 * body starts from a Choice, made either by fromSuggestion, which copies a suggestion unchanged,
 * or by sheetChoice, which keeps only the fields the category uses. Apart from constant tables
 * there is no shared state, and label texts are picked at the time of the call.
 */
#include "bank_vat/bank_rules.h"

#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"

namespace kwantel::bank {

namespace {

// One table row: a code and its texts in the order Dutch, English, Arabic, which is also the
// argument order of l10n::tr.
struct Label {
    const char* code;
    const char* nl;
    const char* en;
    const char* ar;
};

// Used for labels only; being listed here does not make a category selectable. CUSTOMER_INVOICE
// has a label, for instance, but sheetCategories offers it only when it is already the current
// category.
constexpr Label kCategories[] = {
    {"SUPPLIER_INVOICE", "Betaling inkoopfactuur", "Supplier invoice payment", "دفع فاتورة مورد"},
    {"EXPENSE", "Kosten zonder factuur", "Cost without invoice", "تكلفة بدون فاتورة"},
    {"WAGES", "Nettoloon", "Net wages", "صافي الأجور"},
    {"PARTNER_DRAWING", "Privéopname vennoot", "Partner withdrawal", "سحب شريك"},
    {"CASH_WITHDRAWAL", "Contant opgenomen naar de kas", "Cash withdrawn to the till",
     "سحب نقدي إلى الصندوق"},
    {"PAYROLL_TAX", "Loonheffing", "Payroll tax", "ضريبة الأجور"},
    {"PENSION", "Pensioenpremie", "Pension premium", "قسط التقاعد"},
    {"VAT_PAYMENT", "Btw betaald", "VAT paid", "ضريبة القيمة المضافة المدفوعة"},
    {"SUPPLIER_OVERPAYMENT", "Dubbele of te hoge betaling aan leverancier",
     "Double or excess payment to a supplier", "دفعة مكررة أو زائدة لمورد"},
    {"CARD_SETTLEMENT", "Uitbetaling pin of platform", "Card or platform payout", "تحويل البطاقة أو المنصة"},
    {"CASH_DEPOSIT", "Contant gestort", "Cash deposited", "إيداع نقدي"},
    {"COST_REFUND", "Geld terug van leverancier", "Money back from a supplier", "استرداد مال من مورد"},
    {"PARTNER_CAPITAL", "Kapitaalstorting vennoot", "Partner capital", "رأس مال الشريك"},
    {"VAT_REFUND", "Btw-teruggave", "VAT refund", "استرداد ضريبة القيمة المضافة"},
    {"SUPPLIER_OVERPAYMENT_REFUND", "Terugbetaling dubbele betaling", "Refund of a double payment",
     "استرداد دفعة مكررة"},
    {"CUSTOMER_INVOICE", "Betaling verkoopfactuur", "Customer invoice payment", "دفع فاتورة عميل"},
};

// Code 6500 has no row because the fallback text of expenseLabel serves as its label. A new code
// without a row would silently get that same text.
constexpr Label kExpenses[] = {
    {"6000", "Inkoop en directe kosten", "Purchases and direct costs", "المشتريات والتكاليف المباشرة"},
    {"6100", "Overige bedrijfskosten", "Other business costs", "تكاليف تجارية أخرى"},
    {"6300", "Huur en energie", "Rent and energy", "الإيجار والطاقة"},
    {"6400", "Platformkosten", "Platform fees", "رسوم المنصات"},
    {"6600", "Autokosten", "Car costs", "تكاليف السيارة"},
};

const QString kSeparator = QStringLiteral(" · ");

// An id or other value as text; none for null, absent or an empty text.
std::optional<QString> optionalText(const Json& j, std::string_view key) {
    const QString value = json::display(json::member(j, key));
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Every id goes through optionalText, so later code can test whether one is present without also
// checking for empty text.
Suggestion suggestionOf(const Json& s) {
    Suggestion out;
    out.category = json::display(json::member(s, "category"));
    out.confidence = json::text(s, "confidence");
    out.invoiceId = optionalText(s, "invoiceId");
    out.expenseCode = optionalText(s, "expenseCode");
    out.partnerId = optionalText(s, "partnerId");
    out.employeeId = optionalText(s, "employeeId");
    return out;
}

// Maps each id to its position in the list. QHash::insert replaces an existing value, so walking
// backwards leaves the lowest position: ids a, b, a store a→2, b→1, then a→0. Positions, unlike
// pointers, stay valid when the list and its index are copied together.
QHash<QString, qsizetype> indexOf(const auto& list) {
    QHash<QString, qsizetype> index;
    index.reserve(list.size());
    // The first entry of an id wins, as a search from the start would find.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        index.insert(list.at(i).id, i);
    return index;
}

} // namespace

// The match is exact and case-sensitive. An unlisted code comes back unchanged, so a category the
// service adds later still shows something readable.
QString bankCategoryLabel(const QString& code) {
    for (const Label& label : kCategories)
        if (code == QLatin1String(label.code))
            return l10n::tr(label.nl, label.en, label.ar);
    return code;
}

QString expenseLabel(const QString& code) {
    for (const Label& label : kExpenses)
        if (code == QLatin1String(label.code))
            return l10n::tr(label.nl, label.en, label.ar);
    return l10n::tr("Bank- en betaalkosten", "Bank and payment costs", "رسوم البنك والدفع");
}

// Built once on the first call and shared afterwards, so the returned reference stays valid for
// the rest of the run.
const QStringList& expenseCodes() {
    static const QStringList codes{QStringLiteral("6000"), QStringLiteral("6100"), QStringLiteral("6300"),
                                   QStringLiteral("6400"), QStringLiteral("6500"), QStringLiteral("6600")};
    return codes;
}

// Trimming only decides whether the counterparty counts as blank; the text returned keeps its own
// spaces.
QString Transaction::title() const {
    return counterparty.trimmed().isEmpty() ? description : counterparty;
}

QString Transaction::date() const {
    const qsizetype t = bookingDate.indexOf(QLatin1Char('T'));
    return t < 0 ? bookingDate : bookingDate.left(t);
}

// Tests whether an amount is present, not its value, so an amount of 0 is still formatted as money
// and only an unreadable one becomes a dash.
QString Transaction::amountText() const {
    return amountCents ? main::euro(*amountCents) : QStringLiteral("—");
}

// This decides what may be booked without the user looking at it. A blocked line is never certain,
// whatever its confidence, and a confidence spelled other than exactly "high" does not count.
bool Transaction::sure() const {
    return !bookingBlocked && suggestion && suggestion->confidence == QLatin1String("high");
}

// Returns the argument itself, not a copy, so the answer must outlive the result. Every element is
// checked before returning, which lets the callers read members without testing each entry. An
// empty list passes.
const Json& objectList(const Json& answer) {
    if (!answer.is_array())
        throw Failure(
            l10n::tr("Het antwoord is geen lijst.", "The answer is not a list.", "الإجابة ليست قائمة."));
    for (const Json& element : answer)
        if (!element.is_object())
            throw Failure(l10n::tr("De lijst bevat een onleesbaar element.",
                                   "The list holds an unreadable entry.",
                                   "تحتوي القائمة على عنصر غير مقروء."));
    return answer;
}

QList<Transaction> transactions(const Json& answer) {
    QList<Transaction> out;
    const Json& list = objectList(answer);
    out.reserve(qsizetype(list.size()));
    for (const Json& j : list) {
        Transaction t;
        t.id = json::display(json::member(j, "id"));
        t.counterparty = json::text(j, "counterparty");
        t.description = json::text(j, "description");
        t.bookingDate = json::text(j, "booking_date");
        t.amountCents = json::wholeNumber(json::member(j, "amount_cents"), json::Blanks::Allowed);
        t.bookingBlocked = json::flag(j, "bookingBlocked");
        // Anything but an object, including null or an absent key, leaves the suggestion unset,
        // and such a line can then never be sure().
        const Json& s = json::member(j, "suggestion");
        if (s.is_object())
            t.suggestion = suggestionOf(s);
        out.append(std::move(t));
    }
    return out;
}

QList<Person> people(const Json& answer) {
    QList<Person> out;
    for (const Json& j : objectList(answer))
        out.append({json::display(json::member(j, "id")), json::display(json::member(j, "full_name"))});
    return out;
}

// Only the exact status DRAFT is left out; an entry with any other status is kept.
QList<Person> hiredEmployees(const Json& answer) {
    QList<Person> out;
    for (const Json& j : objectList(answer))
        if (json::text(j, "status") != QLatin1String("DRAFT"))
            out.append({json::display(json::member(j, "id")), json::display(json::member(j, "full_name"))});
    return out;
}

// The remaining amount is kept as raw JSON, so unlike a transaction's amount it is not checked
// here for being whole cents.
QList<OpenInvoice> openInvoices(const Json& answer) {
    QList<OpenInvoice> out;
    for (const Json& j : objectList(answer))
        out.append({json::display(json::member(j, "id")), json::display(json::member(j, "supplier")),
                    json::display(json::member(j, "invoice_number")), json::member(j, "remaining_cents")});
    return out;
}

QList<MissingGroup> missingGroups(const Json& answer) {
    QList<MissingGroup> out;
    for (const Json& j : objectList(answer)) {
        MissingGroup g;
        g.counterparty = json::display(json::member(j, "counterparty"));
        // Count is kept as text because it is only pasted into the shared message, never
        // calculated with.
        g.count = json::display(json::member(j, "count"));
        for (const Json& d : json::list(j, "dates"))
            g.dates.append(json::display(d));
        g.totalCents = json::member(j, "totalCents");
        out.append(std::move(g));
    }
    return out;
}

// Members are initialised in the order the class declares them, lists before indexes. Each index
// is therefore built from the filled member and not from the moved-from parameter; declaring an
// index above its list would break this.
Directory::Directory(QList<Person> partners, QList<Person> employees, QList<OpenInvoice> invoices)
    : partners_(std::move(partners)), employees_(std::move(employees)), invoices_(std::move(invoices)),
      partnerIndex_(indexOf(partners_)), employeeIndex_(indexOf(employees_)),
      invoiceIndex_(indexOf(invoices_)) {}

// An unknown id gives nothing, while a known person with an empty name gives an empty text.
// suggestionText relies on that difference when it decides whether to try the employee.
std::optional<QString> Directory::partnerName(const QString& id) const {
    const auto it = partnerIndex_.constFind(id);
    return it == partnerIndex_.cend() ? std::nullopt : std::optional<QString>(partners_.at(*it).fullName);
}

std::optional<QString> Directory::employeeName(const QString& id) const {
    const auto it = employeeIndex_.constFind(id);
    return it == employeeIndex_.cend() ? std::nullopt : std::optional<QString>(employees_.at(*it).fullName);
}

// The pointer refers into this directory's own list, so it must not be kept after the directory is
// replaced or destroyed.
const OpenInvoice* Directory::invoice(const QString& id) const {
    const auto it = invoiceIndex_.constFind(id);
    return it == invoiceIndex_.cend() ? nullptr : &invoices_.at(*it);
}

// Ids that are not in the lists are skipped without an error, so the line always has at least the
// category. In English, EXPENSE with code 6300 and no other ids gives "Cost without invoice · Rent
// and energy".
QString Directory::suggestionText(const Suggestion& s) const {
    QStringList parts{bankCategoryLabel(s.category)};
    std::optional<QString> name;
    if (s.partnerId)
        name = partnerName(*s.partnerId);
    // The employee is tried when there is no partner id and also when the partner id is unknown,
    // so at most one name is shown.
    if (!name && s.employeeId)
        name = employeeName(*s.employeeId);
    if (name)
        parts.append(*name);
    if (s.invoiceId)
        if (const OpenInvoice* inv = invoice(*s.invoiceId))
            parts.append(inv->supplier + QLatin1Char(' ') + inv->invoiceNumber);
    if (s.expenseCode && s.category == QLatin1String("EXPENSE"))
        parts.append(expenseLabel(*s.expenseCode));
    return parts.join(kSeparator);
}

Json Choice::body() const {
    Json body = Json::object();
    body["category"] = json::utf8(category);
    // Holds pointers to the optionals to avoid copying them. In the loop, *value is the optional
    // and **value its text; an unset field is left out of the body rather than sent as null.
    const std::pair<const char*, const std::optional<QString>*> keys[] = {{"invoiceId", &invoiceId},
                                                                          {"expenseCode", &expenseCode},
                                                                          {"partnerId", &partnerId},
                                                                          {"employeeId", &employeeId}};
    for (const auto& [key, value] : keys)
        if (*value)
            body[key] = json::utf8(**value);
    return body;
}

// The values are matched by position. The four optionals share one type, so a swapped pair would
// still compile and send an id under the wrong key.
Choice Choice::fromSuggestion(const Suggestion& s) {
    return {s.category, s.invoiceId, s.expenseCode, s.partnerId, s.employeeId};
}

QStringList sheetCategories(bool outgoing, const std::optional<QString>& category) {
    QStringList list =
        outgoing
            ? QStringList{QStringLiteral("SUPPLIER_INVOICE"),
                          QStringLiteral("EXPENSE"),
                          QStringLiteral("WAGES"),
                          QStringLiteral("PARTNER_DRAWING"),
                          QStringLiteral("CASH_WITHDRAWAL"),
                          QStringLiteral("PAYROLL_TAX"),
                          QStringLiteral("PENSION"),
                          QStringLiteral("VAT_PAYMENT"),
                          QStringLiteral("SUPPLIER_OVERPAYMENT")}
            : QStringList{QStringLiteral("CARD_SETTLEMENT"), QStringLiteral("CASH_DEPOSIT"),
                          QStringLiteral("COST_REFUND"),     QStringLiteral("PARTNER_CAPITAL"),
                          QStringLiteral("VAT_REFUND"),      QStringLiteral("SUPPLIER_OVERPAYMENT_REFUND")};
    // Keeps an already suggested category selectable. An incoming line with CUSTOMER_INVOICE gets
    // the six incoming categories and that one as the seventh.
    if (category && !list.contains(*category))
        list.append(*category);
    return list;
}

// Both sheetReady and sheetChoice ask this function, so a category that requires an invoice is
// also one whose invoice is sent.
bool categoryUsesInvoice(const QString& c) {
    return c == QLatin1String("SUPPLIER_INVOICE") || c == QLatin1String("CUSTOMER_INVOICE");
}
bool categoryUsesExpense(const QString& c) {
    return c == QLatin1String("EXPENSE") || c == QLatin1String("COST_REFUND");
}
bool categoryUsesPartner(const QString& c) {
    return c == QLatin1String("PARTNER_DRAWING") || c == QLatin1String("PARTNER_CAPITAL");
}
bool categoryUsesEmployee(const QString& c) {
    return c == QLatin1String("WAGES");
}

// Only a missing category or a missing required invoice holds a booking back; a missing partner or
// employee does not.
bool sheetReady(const std::optional<QString>& category, const std::optional<QString>& invoiceId) {
    if (!category)
        return false;
    return categoryUsesInvoice(*category) ? invoiceId.has_value() : true;
}

// Drops what was picked under an earlier category: an invoice chosen before switching to WAGES is
// not sent. The expense code is no optional, so for an expense category it is set even when empty.
Choice sheetChoice(const QString& category, const std::optional<QString>& invoiceId,
                   const QString& expenseCode, const std::optional<QString>& partnerId,
                   const std::optional<QString>& employeeId) {
    Choice c;
    c.category = category;
    if (categoryUsesInvoice(category))
        c.invoiceId = invoiceId;
    if (categoryUsesExpense(category))
        c.expenseCode = expenseCode;
    if (categoryUsesPartner(category))
        c.partnerId = partnerId;
    if (categoryUsesEmployee(category))
        c.employeeId = employeeId;
    return c;
}

// Gives one line per group under the heading, such as "- Shop: 2× amount (first date, second
// date)". Without groups the result is the heading alone, so a caller that wants nothing shared
// must check for that first.
QString missingShareText(const QList<MissingGroup>& groups) {
    QStringList lines{l10n::tr("Ontbrekende facturen of bonnen:", "Missing invoices or receipts:",
                               "الفواتير أو الإيصالات المفقودة:")};
    for (const MissingGroup& g : groups)
        lines.append(QStringLiteral("- ") + g.counterparty + QStringLiteral(": ") + g.count +
                     QStringLiteral("× ") + main::euro(g.totalCents) + QStringLiteral(" (") +
                     g.dates.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return lines.join(QLatin1Char('\n'));
}

} // namespace kwantel::bank
