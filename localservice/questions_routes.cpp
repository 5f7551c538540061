// Open questions: the list, the AI hint of a question, the answers (which
// remove the question or, for partly answered employee details, narrow it),
// and the AI's accuracy per cost category with the autonomy switch.
#include "questions_area.h"

#include "account_area.h"
#include "archive_area.h"
#include "documents_area.h"
#include "files.h"
#include "payroll_area.h"
#include "payroll_data.h"
#include "router.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace localservice {

namespace {

// Holds each organisation's open questions in memory and serves them over HTTP. Every handler goes
// through QuestionsArea::data, which seeds an organisation's demo questions and accuracy report on
// first use and then, on each call, drops or narrows the questions that the payroll, the account
// or the archive already settles. An answer is checked against the options and facts stored in its
// question; where it carries data, that goes to the area owning it, such as partners, employees or
// payroll settings, and then the question is removed. Because data() rebuilds the question array,
// a pointer into that array lasts only until the next call.
std::int64_t orgIdOf(Call& call) {
    return call.organization().at("id").get<std::int64_t>();
}

// Builds the payment rows shown under a question. Amounts are signed cents, so money paid out is
// negative: -18000 is a payment of 180.00.
Json lines(std::initializer_list<std::tuple<const char*, const char*, std::int64_t>> rows) {
    Json out = Json::array();
    for (const auto& [date, name, cents] : rows)
        out.push_back(Json{{"date", date}, {"name", name}, {"amountCents", cents}});
    return out;
}

// The partners the questions name: the organisation's own (its partners
// page's), none for a business that is no partnership.
Json partnersOf(State& state, std::int64_t orgId) {
    Json out = Json::array();
    // Copies the account's partners under the field names the questions use (full_name becomes
    // name, share_bp becomes shareBp). A partner without a share counts as 0. An empty result is
    // also how seedQuestions decides that the business is no partnership.
    for (const Json& p : state.area<AccountArea>().of(state, orgId).value("partners", Json::array()))
        out.push_back(Json{{"id", p.value("id", Json())},
                           {"name", p.value("full_name", std::string())},
                           {"shareBp", p.value("share_bp", std::int64_t(0))}});
    return out;
}

// The kind selects the branch that answer() runs, the key identifies the question in find, remove
// and hintFor, and the options are the only answers accepted. The facts are read again when the
// answer is checked, so a fact that answer() relies on must be put here under the same name.
Json question(const char* key, const char* kind, Json facts, Json options, bool hintable = false,
              const char* group = "BOOKS") {
    return Json{{"key", key},     {"kind", kind},       {"group", group},
                {"facts", facts}, {"options", options}, {"hintable", hintable}};
}

Json hint(const char* option, const char* confidence, const char* nl, const char* en, const char* ar,
          const char* expenseCode = nullptr) {
    Json h{{"option", option}, {"confidence", confidence}, {"nl", nl}, {"en", en}, {"ar", ar}};
    // The field is left out, rather than sent as null, when the hint proposes no expense code.
    if (expenseCode)
        h["expenseCode"] = expenseCode;
    return h;
}

// The hints the stand-in's "AI" gives, by question key.
Json hintFor(const std::string& key) {
    // The keys handled here are the ones seedQuestions marks as hintable, and each hint's option
    // is one that its question offers. Renaming a key or an option there needs the same change
    // here, or the hint is lost or proposes an answer that gets refused.
    if (key == "missing-invoices:bol")
        return hint("NO_INVOICE", "medium", "Dit lijken kantoorartikelen; zonder factuur geen btw-aftrek.",
                    "These look like office supplies; without an invoice there is no VAT deduction.",
                    "تبدو هذه لوازم مكتبية؛ بدون فاتورة لا يوجد خصم للضريبة.", "6100");
    if (key == "incoming:2025-03-14")
        return hint("CARD_SETTLEMENT", "high",
                    "Het bedrag past bij de uitbetaling van Thuisbezorgd van week 10.",
                    "The amount matches the Thuisbezorgd payout of week 10.",
                    "يطابق المبلغ دفعة Thuisbezorgd للأسبوع 10.");
    if (key == "document:makro-2025-0311")
        return hint("BOOK", "medium", "Een gewone inkoopfactuur; de btw klopt na correctie van regel 2.",
                    "A normal purchase invoice; the VAT adds up once line 2 is corrected.",
                    "فاتورة مشتريات عادية؛ تتطابق الضريبة بعد تصحيح السطر 2.");
    if (key == "unknown-payee:m-jansen")
        return hint("EMPLOYEE", "unsure", "Vaste bedragen op vrijdag lijken op loon van een oproepkracht.",
                    "Fixed amounts on Fridays look like wages of an on-call worker.",
                    "المبالغ الثابتة أيام الجمعة تشبه أجور عامل عند الطلب.");
    // A nullptr turns into a JSON null, which askHint tests to tell "no hint" from a real one.
    return nullptr;
}

void seedQuestions(State& state, std::int64_t orgId, QuestionsArea::OrgData& d) {
    // Set before the rest is built, so that data() seeds an organisation once. A question answered
    // later therefore does not return on the next request.
    d.seeded = true;
    Json& q = d.questions;
    // Only a partnership is asked about its partners.
    const Json partners = partnersOf(state, orgId);
    // Guards the three questions that make sense only with partners: the shares, the chamber of
    // commerce names and the partner's costs. The last one takes partners.front(), which needs a
    // list that is not empty.
    const bool partnership = !partners.empty();
    if (partnership)
        q.push_back(
            question("partner-shares", "PARTNER_SHARES", Json{{"partners", partners}}, Json::array({"SET"})));
    // The wage questions name the employer's own employees (the payroll's
    // one set of them).
    for (const Json& wage : payroll_data::wageQuestions(state.area<PayrollArea>().employeesOf(orgId)))
        q.push_back(question(wage.at("key").get<std::string>().c_str(),
                             wage.at("kind").get<std::string>().c_str(), wage.at("facts"),
                             wage.at("options")));
    if (partnership) {
        // The chamber of commerce lists one partner more than the books know.
        Json names = Json::array();
        for (const Json& p : partners)
            names.push_back(p.at("name"));
        names.push_back("Eva Mulder");
        // "names" is the register's full list, the known partners plus one, while "newNames" holds
        // just the addition. Answering ADD reads only "newNames".
        q.push_back(question("kvk-partners", "KVK_PARTNERS",
                             Json{{"names", names}, {"newNames", Json::array({"Eva Mulder"})}},
                             Json::array({"ADD", "IGNORE"})));
    }
    q.push_back(question("unknown-payee:m-jansen", "UNKNOWN_PAYEE",
                         Json{{"name", "M. Jansen"},
                              {"lines", lines({{"2025-03-07", "M. Jansen", -18000},
                                               {"2025-03-14", "M. Jansen", -18000},
                                               {"2025-03-21", "M. Jansen", -18000}})},
                              {"partners", partners}},
                         Json::array({"EMPLOYEE", "PARTNER", "OTHER"}), true));
    q.push_back(question("vehicle", "VEHICLE", Json::object(), Json::array({"YES", "NO"})));
    q.push_back(
        question("holiday-payout", "HOLIDAY_PAYOUT", Json::object(), Json::array({"MONTHLY", "YEARLY"})));
    q.push_back(question("payroll-tax-filed:2024", "PAYROLL_TAX_FILED",
                         Json{{"year", "2024"}, {"owedCents", 412300}},
                         Json::array({"YES", "NO", "DONT_KNOW"})));
    q.push_back(
        question("opening-bank", "OPENING_BANK", Json{{"firstDate", "2025-01-02"}}, Json::array({"AMOUNT"})));
    if (partnership)
        q.push_back(question("partner-costs:2025-03-04", "PARTNER_COSTS",
                             Json{{"partner", partners.front().at("name")},
                                  {"date", "2025-03-04"},
                                  {"amountCents", 8950},
                                  {"description", "Hanos, schoonmaakmiddelen"}},
                             Json::array({"RECEIPT", "PRIVATE"})));
    Json manyLines = Json::array();
    // Eleven rows with two purchases a month: the integer division (i + 1) / 2 gives month 1 for i
    // = 1 and 2, month 2 for i = 3 and 4, and month 6 for i = 11. The day is 5 + i, so the dates
    // run from 2025-01-06 to 2025-06-16 and the amounts from -1549 to -4049 cents.
    for (int i = 1; i <= 11; ++i)
        manyLines.push_back(Json{{"date", QStringLiteral("2025-%1-%2")
                                              .arg((i + 1) / 2 + 0, 2, 10, QChar('0'))
                                              .arg(5 + i, 2, 10, QChar('0'))
                                              .toStdString()},
                                 {"counterparty", "bol.com"},
                                 {"amountCents", -(1299 + i * 250)}});
    std::int64_t total = 0;
    // Summed from the rows themselves, so that totalCents agrees with the lines shown next to it;
    // here that makes -30789.
    for (const Json& l : manyLines)
        total += l.at("amountCents").get<std::int64_t>();
    q.push_back(question("missing-invoices:bol", "MISSING_INVOICES",
                         Json{{"supplier", "bol.com"},
                              {"lines", manyLines},
                              {"totalCents", total},
                              {"partners", partners},
                              {"expenseCode", "6100"}},
                         Json::array({"UPLOAD", "NO_INVOICE", "PRIVATE"}), true));
    // Missing invoices that the books' request list asks for: counted, not listed.
    q.push_back(question(
        "missing-invoices:kpn", "MISSING_INVOICES",
        Json{{"supplier", "KPN"},
             {"lines", lines({{"2025-02-20", "KPN B.V.", -4599}, {"2025-03-20", "KPN B.V.", -4599}})},
             {"totalCents", -9198}},
        Json::array({"UPLOAD", "NO_INVOICE"}), false, "REQUEST"));

    // The document under review is a stored PDF the viewer can open.
    StoredFile file;
    file.bytes = demoPdf({"Makro Amsterdam - factuur 2025-0311", "Totaal EUR 180,58"});
    file.contentType = "application/pdf";
    // The hash and the size below are taken from the bytes while this function still owns them;
    // the file is moved into the documents list afterwards.
    file.sha256 = QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex();
    // Drawn from the state's own counter before the questions are built, because the stored record
    // and both document questions have to carry the same id for the viewer to find the file.
    const std::int64_t documentId = state.nextId();
    file.record = Json{{"id", documentId},
                       {"original_name", "makro-2025-0311.pdf"},
                       {"mime", "application/pdf"},
                       {"size", file.bytes.size()},
                       {"workflow", "upload"},
                       {"ai_state", "READY_FOR_REVIEW"},
                       {"created_at", "2025-03-11T09:14:00Z"}};
    state.area<DocumentsArea>().documents(orgId).push_back(std::move(file));
    // The second line is the one that does not add up: 21% of 48.00 is 10.08, but the reading says
    // 11.08, hence VAT_RATE_MISMATCH. The first is right, as 9% of 112.40 rounds to 10.12. The
    // candidate's id, 901, is what a CREDIT_NOTE answer has to name as its invoice.
    q.push_back(question(
        "document:makro-2025-0311", "DOCUMENT_REVIEW",
        Json{{"reading",
              Json{{"supplier", "Makro Amsterdam"},
                   {"invoiceNumber", "2025-0311"},
                   {"invoiceDate", "2025-03-11T00:00:00"},
                   {"lines", Json::array({Json{{"rate", 9}, {"net", "112.40"}, {"vat", "10.12"}},
                                          Json{{"rate", 21}, {"net", "48.00"}, {"vat", "11.08"}}})}}},
             {"fileName", "makro-2025-0311.pdf"},
             {"checks", Json::array({"VAT_RATE_MISMATCH", "CATEGORY_REVIEW"})},
             {"documentId", documentId},
             {"mime", "application/pdf"},
             {"candidates", Json::array({Json{{"id", 901},
                                              {"invoiceNumber", "2025-0207"},
                                              {"date", "2025-02-07"},
                                              {"grossCents", 24195}}})},
             {"expenseCode", "6000"}},
        Json::array({"BOOK", "BOOK_NO_VAT", "CREDIT_NOTE", "NOT_PURCHASE", "DUPLICATE"}), true));
    // Points at the same stored PDF as the question above, which is why the mime type is PDF
    // although the file name ends in .jpg.
    q.push_back(question("document:scan-0412", "DOCUMENT_REVIEW",
                         Json{{"reading", Json{{"supplier", ""}, {"lines", Json::array()}}},
                              {"fileName", "scan-0412.jpg"},
                              {"checks", Json::array({"INCOME_DOCUMENT"})},
                              {"documentId", documentId},
                              {"mime", "application/pdf"},
                              {"candidates", Json::array()}},
                         Json::array({"SALE", "NOT_PURCHASE", "DUPLICATE"})));
    // The statement that needs review is the archive's own, so that booking
    // it there answers this question.
    for (const Json& s : state.area<ArchiveArea>().data(orgId).statements)
        if (s.value("state", "") == "NEEDS_REVIEW") {
            // The statement's id goes into the key and the whole statement into the facts, where
            // syncQuestions looks the id up again. The break below limits this to the first
            // statement that needs review.
            q.push_back(question((std::string("sales-review:") + std::to_string(s.value("id", 0))).c_str(),
                                 "SALES_REVIEW", Json{{"statement", s}}, Json::array({"NOT_SALES"})));
            break;
        }
    q.push_back(question("incoming:2025-03-14", "INCOMING",
                         Json{{"amountCents", 131245},
                              {"counterparty", "Takeaway.com Payments B.V."},
                              {"date", "2025-03-14"},
                              {"description", "Uitbetaling week 10"},
                              {"partners", partners}},
                         Json::array({"CARD_SETTLEMENT", "CUSTOMER_INVOICE", "OTHER", "PARTNER_CAPITAL"}),
                         true));
    q.push_back(question("incoming:2025-03-20", "INCOMING",
                         Json{{"amountCents", 500000},
                              {"counterparty", "S. de Vries"},
                              {"date", "2025-03-20"},
                              {"description", "Storting kapitaal"},
                              {"partners", partners}},
                         Json::array({"PARTNER_CAPITAL", "CASH_DEPOSIT", "OTHER"})));

    // The row's autonomyCandidate is a stored value, not worked out here, and it agrees with the
    // two limits: FOOD has 34 decisions (at least 20) and 3% errors (at most 5), while RENT_ENERGY
    // falls short on both with 12 decisions and 8% errors. Rows with nothing decided carry no
    // acceptedPercent, as there is nothing to take a percentage of.
    d.accuracy = Json{{"minDecisions", 20},
                      {"maxErrorPercent", 5},
                      {"available", true},
                      {"rows", Json::array({
                                   Json{{"category", "FOOD"},
                                        {"basis", "SUPPLIER_HISTORY"},
                                        {"decided", 34},
                                        {"acceptedPercent", 97},
                                        {"autonomyCandidate", true},
                                        {"autonomy", Json{{"enabled", false}}}},
                                   Json{{"category", "RENT_ENERGY"},
                                        {"basis", "SUPPLIER_HISTORY"},
                                        {"decided", 12},
                                        {"acceptedPercent", 92},
                                        {"autonomyCandidate", false}},
                                   Json{{"category", "OTHER_EXPENSE"},
                                        {"basis", "SUPPLIER_HISTORY"},
                                        {"decided", 0},
                                        {"autonomyCandidate", false}},
                                   Json{{"category", "FOOD"},
                                        {"basis", "NEW_SUPPLIER"},
                                        {"decided", 9},
                                        {"acceptedPercent", 78},
                                        {"autonomyCandidate", false}},
                                   Json{{"category", "OTHER_EXPENSE"},
                                        {"basis", "NEW_SUPPLIER"},
                                        {"decided", 0},
                                        {"autonomyCandidate", false}},
                               })}};
}

// The employee a question is about, in the payroll's one set of employees.
Json* questionEmployee(State& state, std::int64_t orgId, const Json& facts) {
    const Json id = facts.value("employeeId", Json());
    // A question without an employee id must match nobody. Without the null test it would match
    // the first employee whose own id is absent, since both sides default to null. The pointer
    // returned leads into the payroll's own record, so what answer() writes through it changes
    // that record.
    for (Json& e : state.area<PayrollArea>().employeesOf(orgId))
        if (!id.is_null() && e.value("id", Json()) == id)
            return &e;
    return nullptr;
}

// The details an employee's record still lacks.
Json missingDetails(const Json& employee) {
    // Absent, null, not a string and empty all count as blank, so a record may leave a field out
    // or hold it empty with the same result.
    const auto blank = [&employee](const char* key) {
        const Json& v = employee.value(key, Json());
        return !v.is_string() || v.get<std::string>().empty();
    };
    Json missing = Json::array();
    if (blank("birth_date"))
        missing.push_back("BIRTH_DATE");
    // Judged by the has_bsn flag and not by the number, so whoever stores a BSN must set the flag
    // too, or the question keeps asking for it.
    if (!employee.value("has_bsn", false))
        missing.push_back("BSN");
    if (blank("home_address"))
        missing.push_back("ADDRESS");
    return missing;
}

// The questions ask only what the books do not know yet: a sales statement
// booked or set aside in the documents answers its question, an employee's
// details ask only for what the employee's record lacks (given on the
// employee page or here), and the payroll settings answer how the holiday
// allowance is paid out.
void syncQuestions(State& state, std::int64_t orgId, QuestionsArea::OrgData& d) {
    // Runs on every data() call and rebuilds the list in its existing order. Kinds without a
    // branch below are kept as they are. A question dropped here stays away, because seeding does
    // not run again.
    ArchiveArea::OrgData& archive = state.area<ArchiveArea>().data(orgId);
    const Json& settings = state.area<PayrollArea>().settingsOf(orgId);
    const bool holidayKnown = settings.value("holiday_payout", Json()).is_string();
    Json kept = Json::array();
    for (Json& q : d.questions) {
        const std::string kind = q.value("kind", "");
        if (kind == "SALES_REVIEW") {
            // Compares the stored statement with the archive's present list by id. While it is
            // there and not BOOKED, the copy in the facts is replaced, so the question shows the
            // current figures. Once it is booked or gone from the list, "open" stays false and the
            // question is dropped.
            const Json id = q["facts"]["statement"].value("id", Json());
            bool open = false;
            for (const Json& s : archive.statements)
                if (s.value("id", Json()) == id && s.value("state", "") != "BOOKED") {
                    q["facts"]["statement"] = s;
                    open = true;
                }
            if (!open)
                continue;
        } else if (kind == "EMPLOYEE_DETAILS") {
            const Json* employee = questionEmployee(state, orgId, q["facts"]);
            // An employee who can no longer be found yields an empty list, so the question
            // disappears in the same way as one whose details are complete.
            const Json missing = employee ? missingDetails(*employee) : Json::array();
            if (missing.empty())
                continue;
            q["facts"]["missing"] = missing;
        } else if (kind == "HOLIDAY_PAYOUT" && holidayKnown) {
            continue;
        }
        kept.push_back(std::move(q));
    }
    d.questions = std::move(kept);
}

// Returns a pointer into the question array, or nullptr for an unknown key. It stops being valid
// as soon as remove() or another data() call replaces the array.
Json* find(QuestionsArea::OrgData& d, const std::string& key) {
    for (Json& q : d.questions)
        if (q.value("key", "") == key)
            return &q;
    return nullptr;
}

// Moves the other questions to a new array in the same order. An unknown key removes nothing.
void remove(QuestionsArea::OrgData& d, const std::string& key) {
    Json kept = Json::array();
    for (Json& q : d.questions)
        if (q.value("key", "") != key)
            kept.push_back(std::move(q));
    d.questions = std::move(kept);
}

// A typed number ("33,33", "1.250,50", "-12.5") as a whole number of
// hundredths; nothing when it is no number.
std::optional<std::int64_t> hundredths(QString text) {
    text = text.trimmed().remove(QLatin1Char(' '));
    // A comma marks the Dutch notation, where dots only group thousands: "1.250,50" becomes
    // "1250.50" and then 125050. Without a comma the dot is the decimal sign, so "12.5" gives
    // 1250. "1.250" is refused for its three decimals rather than guessed at, and so is
    // "1,250.50", which turns into "1.25050".
    if (text.contains(QLatin1Char(',')))
        text = text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]{1,2})?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Rounding is needed because most decimal fractions are not exact in a double: 0.29 * 100
    // comes out just below 29, and plain truncation would store 28.
    return std::llround(value * 100);
}

bool elevenProof(const QString& bsn) {
    // Checked first, because the sum below reads positions 0 to 8 and needs a digit in each. A
    // number typed without its leading zero is refused as well.
    if (!QRegularExpression(QStringLiteral("^[0-9]{9}$")).match(bsn).hasMatch())
        return false;
    int sum = 0;
    // Weights run from 9 down to 2 over the first eight digits, and the ninth is subtracted. For
    // 111222333 that is 9+8+7+12+10+8+9+6 = 69, minus 3 makes 66, which divides by 11, so it
    // passes.
    for (int i = 0; i < 8; ++i)
        sum += (9 - i) * bsn[i].digitValue();
    sum -= bsn[8].digitValue();
    return sum % 11 == 0;
}

bool isPartner(const Json& facts, const std::string& id) {
    // Ids are compared as text, since they can be stored as strings or as numbers: a stored 7
    // matches "7". With an empty partner list nothing matches, so a business without partners
    // cannot give an answer that needs one.
    for (const Json& p : facts.value("partners", Json::array()))
        if (p.contains("id") && (p["id"].is_string() ? p["id"].get<std::string>() : p["id"].dump()) == id)
            return true;
    return false;
}

httpkit::Response openQuestions(Call& call) {
    return ok(call.area<QuestionsArea>().data(orgIdOf(call)).questions);
}

httpkit::Response askHint(Call& call) {
    // The question must still be open for a hint to be given. One that has been answered, or that
    // syncQuestions has just dropped, gives 404 even if hintFor knows its key.
    QuestionsArea::OrgData& d = call.area<QuestionsArea>().data(orgIdOf(call));
    const std::string key = call.text("key");
    const Json* q = find(d, key);
    if (!q)
        return error(404, "QUESTION_NOT_FOUND");
    Json h = hintFor(key);
    // An open question without a hint is no error: the reply succeeds and simply has no "hint"
    // field.
    if (h.is_null())
        return ok(Json{{"limited", false}});
    return ok(Json{{"hint", h}});
}

httpkit::Response answer(Call& call) {
    call.requireRole({"OWNER", "MANAGER"});
    // Take this reference once and do not call data() again further down: q and facts point into
    // its question array, which a second call would replace.
    QuestionsArea::OrgData& d = call.area<QuestionsArea>().data(orgIdOf(call));
    const std::string key = call.text("key");
    const std::string option = call.text("option");
    Json* q = find(d, key);
    if (!q)
        return error(404, "QUESTION_NOT_FOUND");
    const std::string kind = q->value("kind", "");
    const Json& facts = (*q)["facts"];
    const Json& options = q->value("options", Json::array());
    bool offered = false;
    // Only an option stored with the question is accepted, so the branches below can test the
    // option alone where just one kind offers it.
    for (const Json& o : options)
        offered = offered || o == option;
    if (!offered)
        return error(400, "INVALID_OPTION");
    const Json& body = call.body();
    const auto partnerOf = [&body]() {
        const Json& p = body.value("partnerId", Json());
        // Gives the id as text in the form isPartner compares, or an empty string when the body
        // names no partner.
        return p.is_string() ? p.get<std::string>() : p.is_number() ? p.dump() : std::string();
    };

    if (kind == "PARTNER_SHARES") {
        const Json& shares = body.value("shares", Json::object());
        std::int64_t sum = 0;
        // Every partner in the question needs a share typed as text; one that is missing or
        // unreadable gives the same error as a wrong total. Shares are percentages read in
        // hundredths, so 33,33 + 33,33 + 33,34 becomes 3333 + 3333 + 3334 = 10000, exactly 100%.
        // Nothing is stored until the total is right.
        for (const Json& p : facts.value("partners", Json::array())) {
            const std::string id = p["id"].is_string() ? p["id"].get<std::string>() : p["id"].dump();
            const Json& typed = shares.is_object() && shares.contains(id) ? shares[id] : Json();
            const auto value =
                typed.is_string() ? hundredths(fromStd(typed.get<std::string>())) : std::nullopt;
            if (!value)
                return error(400, "SHARES_NOT_100");
            sum += *value;
        }
        if (sum != 10000)
            return error(400, "SHARES_NOT_100");
        // The partners page shows the new shares.
        for (Json& p : call.area<AccountArea>().of(call.state, orgIdOf(call))["partners"]) {
            const std::string id = p["id"].is_string() ? p["id"].get<std::string>() : p["id"].dump();
            if (shares.contains(id) && shares[id].is_string())
                p["share_bp"] = hundredths(fromStd(shares[id].get<std::string>())).value_or(0);
        }
    } else if (kind == "EMPLOYEE_DETAILS") {
        const std::string bsn = body.value("bsn", "");
        const std::string address = body.value("homeAddress", "");
        const std::string birth = body.value("birthDate", "");
        // All the given fields are checked, and the employee looked up, before the first write, so
        // a refused answer leaves the record as it was. An empty BSN or address means "not given".
        if (!bsn.empty() && !elevenProof(fromStd(bsn)))
            return error(400, "INVALID_BSN");
        if (!address.empty() &&
            !QRegularExpression(QStringLiteral("[0-9]")).match(fromStd(address)).hasMatch())
            return error(400, "INVALID_ADDRESS");
        // Differs from the two checks above: a birthDate that is present but empty is refused, so
        // a caller that does not know it has to leave the field out.
        if (body.contains("birthDate") && !QDate::fromString(fromStd(birth), Qt::ISODate).isValid())
            return error(400, "INVALID_BIRTH_DATE");
        Json* employee = questionEmployee(call.state, orgIdOf(call), facts);
        if (!employee)
            return error(404, "EMPLOYEE_NOT_FOUND");
        // What is given goes on the employee's record (the BSN kept in
        // memory for the payroll return, never logged).
        if (!birth.empty())
            (*employee)["birth_date"] = birth;
        if (!bsn.empty()) {
            (*employee)["bsn"] = bsn;
            (*employee)["has_bsn"] = true;
        }
        if (!address.empty())
            (*employee)["home_address"] = address;
        // Partly answered: the question asks only for what is still missing.
        const Json missing = missingDetails(*employee);
        // The question stays under the same key with a shorter "missing" list, and "open" tells
        // the caller so. Returning here skips the remove() at the end; with nothing missing,
        // control falls through to it.
        if (!missing.empty()) {
            (*q)["facts"]["missing"] = missing;
            return ok(Json{{"ok", true}, {"open", true}});
        }
    } else if (kind == "WAGE_LIST" && option == "APPLY") {
        // New people on the wage list need an explicit confirmation: allAdult must be the boolean
        // true, and a missing value or the text "true" does not count. A list without new people
        // needs none.
        if (!facts.value("newPeople", Json::array()).empty() && body.value("allAdult", Json()) != Json(true))
            return error(400, "CONFIRM_ADULT");
    } else if ((option == "PARTNER" || option == "PARTNER_CAPITAL" ||
                (option == "PRIVATE" && kind == "MISSING_INVOICES")) &&
               !isPartner(facts, partnerOf())) {
        return error(400, "CHOOSE_PARTNER");
    } else if (kind == "OPENING_BANK") {
        // Read as euros and stored as cents, so "1.250,50" opens with 125050. A negative balance
        // is accepted; an empty or unreadable amount is refused and the question stays open.
        const auto amount = hundredths(fromStd(body.value("amount", "")));
        if (!amount)
            return error(400, "INVALID_AMOUNT");
        // The books open with it.
        call.area<QuestionsArea>().setOpeningBank(orgIdOf(call), *amount);
    } else if (kind == "HOLIDAY_PAYOUT") {
        // Writes the same setting that syncQuestions reads, so choosing it in the payroll settings
        // and answering here have the same effect.
        call.area<PayrollArea>().settingsOf(orgIdOf(call))["holiday_payout"] = option;
    } else if (kind == "KVK_PARTNERS" && option == "ADD") {
        // The names the register gives join the partners, without a share yet.
        Json& partners = call.area<AccountArea>().of(call.state, orgIdOf(call))["partners"];
        // A name that already matches a partner's full_name exactly is skipped, so adding does not
        // duplicate a partner entered on the partners page in the meantime. New partners get a
        // text id of the form "p-" plus a number and a share of 0.
        for (const Json& name : facts.value("newNames", Json::array())) {
            bool known = false;
            for (const Json& p : partners)
                known = known || p.value("full_name", Json()) == name;
            if (!known && name.is_string())
                partners.push_back(
                    Json{{"id", "p-" + std::to_string(call.area<AccountArea>().nextPartnerId())},
                         {"full_name", name},
                         {"share_bp", 0}});
        }
    } else if (option == "CREDIT_NOTE") {
        const std::string invoice = body.value("invoiceId", "");
        bool known = false;
        // The invoice must be one of the candidates stored in the question. Ids are compared as
        // text, so the numeric candidate 901 is chosen with invoiceId "901".
        for (const Json& c : facts.value("candidates", Json::array()))
            known = known || (c["id"].is_string() ? c["id"].get<std::string>() : c["id"].dump()) == invoice;
        if (!known)
            return error(400, "INVALID_INVOICE");
    } else if (option == "BOOK" || option == "BOOK_NO_VAT") {
        if (body.value("supplier", "").empty())
            return error(400, "MISSING_SUPPLIER");
    }
    // Reached by every accepted answer except a partly completed employee. Options without a
    // branch above, such as UPLOAD or IGNORE, have no other effect than this. Afterwards q and
    // facts no longer point at valid data; key can still be used because it is a copy.
    remove(d, key);
    return ok(Json{{"ok", true}});
}

httpkit::Response accuracy(Call& call) {
    return ok(call.area<QuestionsArea>().data(orgIdOf(call)).accuracy);
}

httpkit::Response autonomy(Call& call) {
    call.requireRole({"OWNER"});
    Json& report = call.area<QuestionsArea>().data(orgIdOf(call)).accuracy;
    const std::string category = call.text("category");
    const Json& enabled = call.body().value("enabled", Json());
    // Anything but a real true or false is refused, so a missing field is not taken as switching
    // off.
    if (!enabled.is_boolean())
        return error(400, "ENABLED_REQUIRED");
    for (Json& row : report["rows"]) {
        // A category can have two rows, as FOOD does, one for known and one for new suppliers.
        // Only the supplier history row can carry the switch, so a category that has no such row
        // ends in the 404 below.
        if (row.value("category", "") != category || row.value("basis", "") != "SUPPLIER_HISTORY")
            continue;
        const bool on = row.value("autonomy", Json::object()).value("enabled", false);
        // The conditions apply only when going from off to on. Switching off works at any time,
        // and sending "on" again for a row that is already on succeeds even if it has stopped
        // being a candidate. With the seeded report FOOD can be switched on, while RENT_ENERGY
        // gets 409.
        if (enabled.get<bool>() && !on &&
            (!report.value("available", false) || !row.value("autonomyCandidate", false)))
            return error(409, "NOT_EARNED");
        row["autonomy"] = Json{{"enabled", enabled.get<bool>()}};
        return ok(Json{{"ok", true}});
    }
    return error(404, "CATEGORY_NOT_FOUND");
}

} // namespace

QuestionsArea::OrgData& QuestionsArea::data(std::int64_t orgId) {
    OrgData& d = orgs_[orgId];
    if (!d.seeded)
        seedQuestions(state(), orgId, d);
    // Done on every access and not just after seeding, so that a change made on another page shows
    // in the next list, hint or answer.
    syncQuestions(state(), orgId, d);
    return d;
}

std::optional<std::int64_t> QuestionsArea::openingBank(std::int64_t orgId) const {
    // No value means the balance was not given yet, which callers can tell apart from a balance of
    // 0 that was.
    const auto it = openingBank_.find(orgId);
    return it == openingBank_.end() ? std::nullopt : std::optional<std::int64_t>(it->second);
}

void QuestionsArea::setOpeningBank(std::int64_t orgId, std::int64_t cents) {
    openingBank_[orgId] = cents;
}

void QuestionsArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/questions", openQuestions);
    router.post("/organizations/{orgId}/questions/hint", askHint);
    router.post("/organizations/{orgId}/questions/answer", answer);
    router.get("/organizations/{orgId}/ai-accuracy", accuracy);
    router.post("/organizations/{orgId}/ai-autonomy", autonomy);
}

} // namespace localservice
