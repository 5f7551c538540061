// Purchase invoices booked from the chat: the booking proposal of a read
// document, the purchase invoice, its draft journal, the link of the journal
// to the conversation and the approval that posts it. The approval must name
// the review's current revision; the same idempotency key approved again
// answers as before and posts nothing twice.
#include "booking.h"
#include "documents_area.h"
#include "router.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace localservice {

namespace {

// The organisation's ledger accounts (the same chart for every organisation).
const Json& chart() {
    // Parsed at the first call and kept until the program ends, so the pointers of the two lookups
    // below stay good. The codes are texts because some start with a zero. Keep 6000, 6100 and
    // 6300: proposalEnvelope uses them without a null check.
    static const Json accounts = Json::parse(R"([
        {"id": 9100, "code": "6000", "name": "Voeding en kantine", "kind": "EXPENSE"},
        {"id": 9101, "code": "6100", "name": "Algemene kosten", "kind": "EXPENSE"},
        {"id": 9102, "code": "6200", "name": "Vervoerskosten", "kind": "EXPENSE"},
        {"id": 9103, "code": "6300", "name": "Huur en energie", "kind": "EXPENSE"},
        {"id": 9104, "code": "6400", "name": "Kantoorkosten", "kind": "EXPENSE"},
        {"id": 9105, "code": "6500", "name": "Verkoopkosten", "kind": "EXPENSE"},
        {"id": 9106, "code": "6600", "name": "Overige kosten", "kind": "EXPENSE"},
        {"id": 9200, "code": "0210", "name": "Inventaris", "kind": "ASSET"},
        {"id": 9201, "code": "0230", "name": "Computers en software", "kind": "ASSET"},
        {"id": 9202, "code": "0250", "name": "Vervoermiddelen", "kind": "ASSET"},
        {"id": 9203, "code": "0290", "name": "Goodwill", "kind": "ASSET"},
        {"id": 9300, "code": "1510", "name": "Te vorderen btw", "kind": "BALANCE"},
        {"id": 9301, "code": "1600", "name": "Crediteuren", "kind": "BALANCE"}
    ])");
    return accounts;
}

// Compares the ids as text, because an invoice line names its account that way: "9101" matches and
// "09101" does not.
const Json* accountById(const std::string& id) {
    for (const Json& a : chart())
        if (std::to_string(a.at("id").get<std::int64_t>()) == id)
            return &a;
    return nullptr;
}

const Json* accountByCode(const std::string& code) {
    for (const Json& a : chart())
        if (a.at("code") == code)
            return &a;
    return nullptr;
}

// The list is closed and the comparison exact, so a new code must be added here before
// createInvoice accepts it.
bool knownTaxCode(const std::string& code) {
    static const char* const codes[] = {"INPUT_9",     "INPUT_21",    "NO_VAT",    "COST_VAT_9",
                                        "COST_VAT_21", "RC_NL_21",    "RC_NL_9",   "RC_EU_21",
                                        "RC_EU_9",     "RC_NONEU_21", "RC_NONEU_9"};
    for (const char* c : codes)
        if (code == c)
            return true;
    return false;
}

// A decimal euro text ("12.10" or "12,10") as cents, or -1.
std::int64_t centsOf(const Json& value) {
    // A JSON number is refused too: amounts travel as text, so no floating point rounding gets
    // into the cents.
    if (!value.is_string())
        return -1;
    // No sign and no thousands separator fit, so "-5" and "1.210,00" give -1, and that value
    // cannot be mistaken for an amount. Twelve digits times 100 stay well within 64 bits.
    static const QRegularExpression amount(QStringLiteral("^([0-9]{1,12})(?:[.,]([0-9]{1,2}))?$"));
    const auto m = amount.match(fromStd(value.get<std::string>()).trimmed());
    if (!m.hasMatch())
        return -1;
    // Filling up on the right makes tenths into cents: "12.5" has "5", which becomes "50" and
    // gives 1250. Without decimals the part becomes "00", so "12" gives 1200.
    return m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
}

// The way back from centsOf: 1205 gives "12.05", where the added zero keeps it from reading
// "12.5". Meant for amounts of zero or more, as the remainder of a negative number would carry its
// own sign.
std::string decimal(std::int64_t cents) {
    return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
}

// The printed invoice date as "YYYY-MM-DD", or empty.
std::string isoDate(const std::string& printed) {
    const QString text = fromStd(printed).trimmed();
    // The first format that gives a valid date wins. Apart from the year-first one they put the
    // day before the month, so "03/04/2026" is 3 April. createInvoice also uses this function to
    // test whether a date is in ISO form.
    for (const char* format :
         {"yyyy-MM-dd", "dd-MM-yyyy", "d-M-yyyy", "dd/MM/yyyy", "d/M/yyyy", "dd.MM.yyyy"}) {
        const QDate date = QDate::fromString(text, QString::fromLatin1(format));
        if (date.isValid())
            return toStd(date.toString(Qt::ISODate));
    }
    return {};
}

// Gives the stored document itself, so changes to its booking are kept. An unknown id ends the
// request with 404, and callers need no null check.
StoredFile& documentOf(Call& call, std::int64_t orgId) {
    StoredFile* doc = call.area<DocumentsArea>().document(orgId, call.idParam("docId"));
    if (!doc)
        throw ApiError{404, "NOT_FOUND"};
    return *doc;
}

// The reference points into the list and is good until that list grows; draftJournal can hold an
// invoice while it adds to the journals because those are two lists.
Json& byId(Json& list, std::int64_t id) {
    for (Json& item : list)
        if (item.at("id").get<std::int64_t>() == id)
            return item;
    throw ApiError{404, "NOT_FOUND"};
}

Json& conversationOf(Call& call, std::int64_t orgId) {
    return byId(call.area<DocumentsArea>().conversations(orgId), call.idParam("conversationId"));
}

// A document without a stored revision counts as 1, so its first bump() writes 2.
std::int64_t revisionOf(const StoredFile& doc) {
    return doc.booking.value("revision", std::int64_t(1));
}
// To be called after a change that alters what a reviewer sees. An approval given on the older
// review then fails with STALE_REVISION instead of posting something that was not looked at.
void bump(StoredFile& doc) {
    doc.booking["revision"] = revisionOf(doc) + 1;
}

// The link is kept on the document, as the invoiceId in its booking. Null means not booked, and
// the proposal, the rejection and the creation of an invoice all go by that.
const Json* invoiceOf(DocumentsArea& books, std::int64_t orgId, const StoredFile& doc) {
    if (!doc.booking.contains("invoiceId"))
        return nullptr;
    const std::int64_t id = doc.booking.at("invoiceId").get<std::int64_t>();
    for (const Json& invoice : books.invoices(orgId))
        if (invoice.at("id").get<std::int64_t>() == id)
            return &invoice;
    return nullptr;
}

const Json* journalOf(DocumentsArea& books, std::int64_t orgId, const Json& invoice) {
    const Json& id = invoice.at("journal_id");
    // The field is null until draftJournal fills it, so null here means that there is no draft
    // yet.
    if (!id.is_number_integer())
        return nullptr;
    for (const Json& journal : books.journals(orgId))
        if (journal.at("id") == id)
            return &journal;
    return nullptr;
}

// The proposal the stand-in makes from a reading: the cost type by the
// reading's category, the VAT rate from the amounts.
Json proposalEnvelope(DocumentsArea& books, std::int64_t orgId, const StoredFile& doc) {
    // The order of these tests decides the state: a document that was rejected and then booked by
    // hand shows BOOKED, and a rejected one shows REJECTED whatever its amounts are.
    if (books.readingState(doc) != "READY_FOR_REVIEW")
        return Json{{"state", "PENDING"}};
    if (invoiceOf(books, orgId, doc))
        return Json{{"state", "BOOKED"}};
    if (doc.booking.value("rejected", false))
        return Json{{"state", "REJECTED"}};
    const Json reading = readingOf(doc);
    const std::int64_t net = centsOf(reading.value("net", Json()));
    const std::int64_t vat = centsOf(reading.value("vat", Json()));
    const std::int64_t gross = centsOf(reading.value("gross", Json()));
    // Also catches the -1 of an unreadable amount: for net and vat directly, and for gross because
    // it cannot equal a positive sum. Past this point net is above zero, which the division below
    // needs.
    if (net <= 0 || vat < 0 || gross != net + vat)
        return Json{{"state", "NEEDS_INPUT"}};
    // The VAT as a rounded percentage of the net, set to the nearest known rate by a border at 15:
    // 2100 on 10000 is 21 and gives 21, 900 on 10000 is 9 and gives 9. An invoice with both rates
    // at 12 percent overall gives 9.
    const int rate = vat == 0 ? 0 : int(std::lround(double(vat) * 100.0 / double(net))) >= 15 ? 21 : 9;
    const std::string category = reading.value("category", "OTHER");
    // Categories without a branch of their own, such as the OTHER_EXPENSE of readingOf, go to
    // 6100.
    const Json& account = *accountByCode(category == "FOOD"          ? "6000"
                                         : category == "RENT_ENERGY" ? "6300"
                                                                     : "6100");
    // An earlier invoice with exactly the same supplier name changes only the basis that is
    // reported; the account still follows the category.
    bool history = false;
    for (const Json& invoice : books.invoices(orgId))
        history = history || invoice.at("supplier") == reading.value("supplier", "");
    // The amounts are written again from the cents, so a reading of "12,1" goes out as "12.10". A
    // printed date that isoDate cannot read goes out empty.
    Json proposal{{"supplier", reading.value("supplier", "")},
                  {"receipt", reading.value("receipt", false)},
                  {"invoiceNumber", reading.value("invoiceNumber", "")},
                  {"invoiceDate", isoDate(reading.value("invoiceDate", ""))},
                  {"net", decimal(net)},
                  {"vat", decimal(vat)},
                  {"gross", decimal(gross)},
                  {"vatRate", std::to_string(rate)},
                  {"accountId", account.at("id")},
                  {"accountCode", account.at("code")},
                  {"accountName", account.at("name")},
                  {"taxCode", rate == 21  ? "INPUT_21"
                              : rate == 9 ? "INPUT_9"
                                          : "NO_VAT"},
                  {"basis", history ? "SUPPLIER_HISTORY" : "CATEGORY"}};
    return Json{{"state", "PROPOSED"}, {"proposal", proposal}};
}

// The reading and its proposal are added only when the document is ready, so a client has to look
// at the state before it uses them.
Json analysisOf(DocumentsArea& books, std::int64_t orgId, const StoredFile& doc) {
    const bool ready = books.readingState(doc) == "READY_FOR_REVIEW";
    Json analysis{{"state", ready ? "READ" : "PROCESSING"}, {"provider", "synthetic-mock"}};
    if (ready) {
        analysis["result"] = readingOf(doc);
        analysis["proposal"] = proposalEnvelope(books, orgId, doc);
    }
    return analysis;
}

void addToConversation(Json& conversation, Json message) {
    conversation["messages"].push_back(std::move(message));
}

// --- routes -----------------------------------------------------------------

httpkit::Response listAccounts(Call& call) {
    // Called for its check of the organisation; the chart itself is the same for each.
    call.organization();
    return ok(chart());
}

httpkit::Response getProposal(Call& call) {
    const std::int64_t orgId = call.organizationId();
    return ok(proposalEnvelope(call.area<DocumentsArea>(), orgId, documentOf(call, orgId)));
}

httpkit::Response rejectProposal(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    const std::int64_t orgId = call.organizationId();
    StoredFile& doc = documentOf(call, orgId);
    if (call.text("reason").empty())
        return error(400, "REASON_REQUIRED");
    // With an invoice made it is too late to reject the proposal, and the document stays as it is.
    if (invoiceOf(call.area<DocumentsArea>(), orgId, doc))
        return error(409, "INVOICE_EXISTS");
    // proposalEnvelope reads this flag and answers REJECTED until analyze clears it.
    doc.booking["rejected"] = true;
    doc.booking["rejectReason"] = call.text("reason");
    bump(doc);
    return ok(Json{{"ok", true}});
}

httpkit::Response undoAutoPosting(Call& call) {
    call.requireRole({"OWNER", "MANAGER"});
    const std::int64_t orgId = call.organizationId();
    // Only for the 404 on an unknown document; the result is not used.
    documentOf(call, orgId);
    // The stand-in never posts on its own, so there is nothing to undo.
    return error(409, "NOT_AUTO_POSTED");
}

httpkit::Response analyze(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    const std::int64_t orgId = call.organizationId();
    StoredFile& doc = documentOf(call, orgId);
    // Only a document that is read and not yet booked is changed. In the other cases the present
    // analysis goes back and the revision stays, so asking again does not spoil an approval in
    // progress.
    if (call.area<DocumentsArea>().readingState(doc) == "READY_FOR_REVIEW" &&
        !invoiceOf(call.area<DocumentsArea>(), orgId, doc)) {
        // Clears a rejection, after which the proposal is made again from the same reading.
        doc.booking.erase("rejected");
        bump(doc);
    }
    return ok(analysisOf(call.area<DocumentsArea>(), orgId, doc));
}

httpkit::Response createInvoice(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    const std::int64_t orgId = call.organizationId();
    const Json& body = call.body();
    // The id may come as a number or as text; documentIdOf turns both into a number and gives 0
    // for anything else.
    StoredFile* doc =
        call.area<DocumentsArea>().document(orgId, documentIdOf(body.value("documentId", Json())));
    if (!doc)
        return error(404, "DOCUMENT_NOT_FOUND");
    // Keeps to one invoice per document, as the booking has room for a single invoiceId.
    if (invoiceOf(call.area<DocumentsArea>(), orgId, *doc))
        return error(409, "INVOICE_EXISTS");
    const std::string supplier = toStd(fromStd(call.text("supplier")).trimmed());
    const std::string number = toStd(fromStd(call.text("invoiceNumber")).trimmed());
    if (supplier.empty() || number.empty())
        return error(400, "SUPPLIER_AND_NUMBER_REQUIRED");
    const std::string date = call.text("invoiceDate");
    // A date passes only when isoDate gives it back unchanged: "01-02-2026" becomes "2026-02-01"
    // and is refused. An empty text would come back equal as well, which is why the length is
    // tested too.
    if (isoDate(date) != date || date.size() != 10)
        return error(400, "INVALID_DATE");
    if (call.text("currency") != "EUR")
        return error(400, "UNSUPPORTED_CURRENCY");
    // A missing field becomes null and then -1, which the test below refuses.
    const std::int64_t net = centsOf(body.value("net", Json()));
    const std::int64_t vat = centsOf(body.value("vat", Json()));
    const std::int64_t gross = centsOf(body.value("gross", Json()));
    // Compared in whole cents, so the sum must fit exactly: 10000 + 2100 = 12100. A net of zero is
    // allowed here, while the proposal does not accept it.
    if (net < 0 || vat < 0 || gross < 0 || net + vat != gross)
        return error(400, "TOTALS_DO_NOT_ADD_UP");
    const Json lines = body.value("lines", Json());
    if (!lines.is_array() || lines.empty())
        return error(400, "LINES_REQUIRED");
    std::int64_t lineNet = 0, lineVat = 0;
    for (const Json& line : lines) {
        // The object test comes first, because value() throws on anything else. The account id is
        // read as text, although the proposal gives it as a number.
        if (!line.is_object() || !accountById(line.value("expenseAccountId", std::string())) ||
            !knownTaxCode(line.value("taxCode", std::string())))
            return error(400, "INVALID_LINE");
        const std::int64_t n = centsOf(line.value("net", Json()));
        const std::int64_t v = centsOf(line.value("vat", Json()));
        if (n < 0 || v < 0)
            return error(400, "INVALID_LINE");
        lineNet += n;
        lineVat += v;
    }
    // Net and VAT are compared apart, so a difference in one cannot hide in the other. The gross
    // needs no test, as it was matched with their sum above.
    if (lineNet != net || lineVat != vat)
        return error(400, "LINES_DO_NOT_ADD_UP");
    // Nothing is stored until the checks above have passed. The VAT date falls back on the invoice
    // date, and the lines are kept as they were sent.
    Json invoice{{"id", call.state.nextId()},
                 {"document_id", doc->record.at("id")},
                 {"supplier", supplier},
                 {"invoice_number", number},
                 {"invoice_date", date},
                 {"vat_date", body.value("vatDate", date)},
                 {"currency", "EUR"},
                 {"net_cents", net},
                 {"vat_cents", vat},
                 {"gross_cents", gross},
                 {"lines", lines},
                 {"journal_id", nullptr},
                 {"created_at", isoNow()}};
    call.area<DocumentsArea>().invoices(orgId).push_back(invoice);
    // This link makes invoiceOf find the invoice, and from here on the document counts as booked.
    doc->booking["invoiceId"] = invoice.at("id");
    bump(*doc);
    return ok(invoice, 201);
}

httpkit::Response draftJournal(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    const std::int64_t orgId = call.organizationId();
    // A reference to the stored invoice, so that the journal id set further down is kept.
    Json& invoice = byId(call.area<DocumentsArea>().invoices(orgId), call.idParam("invoiceId"));
    // Drafting again gives the journal the invoice has already.
    if (const Json* existing = journalOf(call.area<DocumentsArea>(), orgId, invoice))
        return ok(Json{{"id", existing->at("id")}, {"status", existing->at("status")}});
    // Takes the document id along from the invoice, because approveJournal starts at the journal
    // and needs the document for its revision. The approvals will hold one answer per idempotency
    // key.
    Json journal{{"id", call.state.nextId()},
                 {"invoice_id", invoice.at("id")},
                 {"document_id", invoice.at("document_id")},
                 {"status", "DRAFT"},
                 {"conversation_id", nullptr},
                 {"approvals", Json::object()},
                 {"created_at", isoNow()}};
    // journalOf follows this id, so without it the next call would draft a second journal.
    invoice["journal_id"] = journal.at("id");
    call.area<DocumentsArea>().journals(orgId).push_back(journal);
    // The draft is part of the review, so the revision moves on and an approval has to name the
    // new one.
    if (StoredFile* doc =
            call.area<DocumentsArea>().document(orgId, invoice.at("document_id").get<std::int64_t>()))
        bump(*doc);
    return ok(Json{{"id", journal.at("id")}, {"status", "DRAFT"}}, 201);
}

httpkit::Response linkJournal(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    const std::int64_t orgId = call.organizationId();
    Json& conversation = conversationOf(call, orgId);
    Json& journal = byId(call.area<DocumentsArea>().journals(orgId), call.idParam("journalId"));
    // Linking again to the same conversation adds no second message. Linking to another one moves
    // the journal there and announces it in that conversation.
    if (journal.at("conversation_id") == conversation.at("id"))
        return ok(Json{{"ok", true}});
    journal["conversation_id"] = conversation.at("id");
    const std::string locale = conversation.at("locale").get<std::string>();
    // The document id goes along as payload, so the message says which document it is about.
    addToConversation(
        conversation,
        chatMessage(call.state, "assistant",
                    chatText(locale, "Het concept staat klaar. Controleer de bedragen en keur het goed.",
                             "The draft is ready. Check the amounts and approve it.",
                             "المسودة جاهزة. راجع المبالغ ووافق عليها."),
                    Json{{"documentId", journal.at("document_id")}}));
    return ok(Json{{"ok", true}});
}

httpkit::Response approveJournal(Call& call) {
    call.requireRole({"OWNER", "MANAGER"});
    const std::int64_t orgId = call.organizationId();
    Json& conversation = conversationOf(call, orgId);
    Json& journal = byId(call.area<DocumentsArea>().journals(orgId), call.idParam("journalId"));
    const std::string key = call.text("idempotencyKey");
    if (key.empty())
        return error(400, "IDEMPOTENCY_KEY_REQUIRED");
    // A repeated approval answers as the first one did.
    if (journal.at("approvals").contains(key))
        return ok(journal.at("approvals").at(key));
    // Must come after the lookup of the key: the journal is POSTED by then, and a repeated
    // approval would be refused here instead of getting its first answer. A new key on a posted
    // journal does end here.
    if (journal.at("status") != "DRAFT")
        return error(409, "NOT_A_DRAFT");
    StoredFile* doc =
        call.area<DocumentsArea>().document(orgId, journal.at("document_id").get<std::int64_t>());
    if (!doc)
        return error(404, "DOCUMENT_NOT_FOUND");
    const Json& revision = call.body().value("revision", Json());
    // A missing revision is null and counts as stale, and so does a number sent as text. The type
    // is tested first, as get would throw on another type.
    if (!revision.is_number_integer() || revision.get<std::int64_t>() != revisionOf(*doc))
        return error(409, "STALE_REVISION");
    journal["status"] = "POSTED";
    journal["posted_at"] = isoNow();
    // Raised before the answer is built, so an approval of revision 4 answers with 5, the number
    // the next review shows.
    bump(*doc);
    const Json answer{{"id", journal.at("id")}, {"status", "POSTED"}, {"revision", revisionOf(*doc)}};
    // Kept on the journal under its key, so a retry gets the same answer, with the revision of
    // that moment, and adds no second message to the conversation.
    journal["approvals"][key] = answer;
    const Json& invoice =
        byId(call.area<DocumentsArea>().invoices(orgId), journal.at("invoice_id").get<std::int64_t>());
    const std::int64_t gross = invoice.at("gross_cents").get<std::int64_t>();
    // Written with a comma for the reader, unlike decimal(): 12105 cents becomes 121,05 with the
    // euro sign before it.
    const std::string amount =
        "€" + std::to_string(gross / 100) + "," + (gross % 100 < 10 ? "0" : "") + std::to_string(gross % 100);
    const std::string locale = conversation.at("locale").get<std::string>();
    addToConversation(conversation,
                      chatMessage(call.state, "assistant",
                                  chatText(locale, "Geboekt: ", "Posted: ", "تم الترحيل: ") +
                                      invoice.at("supplier").get<std::string>() + " · " + amount));
    return ok(answer);
}

} // namespace

// A seeded reading goes before the made-up one, which depends only on the document's id and
// today's date.
Json readingOf(const StoredFile& doc) {
    if (doc.record.contains("reading"))
        return doc.record.at("reading");
    // The remainder plus 1000 keeps the number at four digits: id 12345 gives 1000 + 3345 = 4345.
    // The date is in a form that isoDate reads, and 100.00 with 21.00 adds up to 121.00, so the
    // proposal comes out as PROPOSED at 21 percent.
    return Json{
        {"supplier", "Groothandel Van Dijk B.V."},
        {"invoiceNumber", "F2026-" + std::to_string(1000 + doc.record.at("id").get<std::int64_t>() % 9000)},
        {"invoiceDate",
         QDate::currentDate().addDays(-3).toString(QStringLiteral("dd-MM-yyyy")).toStdString()},
        {"net", "100.00"},
        {"vat", "21.00"},
        {"gross", "121.00"},
        {"category", "OTHER_EXPENSE"}};
}

// Puts the review together from the stored data at each call. Invoice and journal stay null until
// they exist, and a journal is looked for only through its invoice.
Json reviewOf(DocumentsArea& books, std::int64_t orgId, StoredFile& doc) {
    Json invoice = nullptr;
    Json journal = nullptr;
    if (const Json* found = invoiceOf(books, orgId, doc)) {
        invoice = Json{{"id", found->at("id")},
                       {"supplier", found->at("supplier")},
                       {"invoice_number", found->at("invoice_number")},
                       {"gross_cents", found->at("gross_cents")}};
        if (const Json* j = journalOf(books, orgId, *found))
            journal = Json{{"id", j->at("id")}, {"status", j->at("status")}};
    }
    // The revision given here is the one that approveJournal compares with, so a client has to
    // send it back unchanged.
    return Json{{"documentId", doc.record.at("id")},
                {"analysis", analysisOf(books, orgId, doc)},
                {"invoice", invoice},
                {"journal", journal},
                {"revision", revisionOf(doc)}};
}

// The handlers are plain functions without data of their own: what they keep lives in the
// DocumentsArea, which they fetch from the call.
void addBookingRoutes(Router& router) {
    router.get("/organizations/{orgId}/accounts", listAccounts);
    router.get("/organizations/{orgId}/documents/{docId}/proposal", getProposal);
    router.post("/organizations/{orgId}/documents/{docId}/proposal/reject", rejectProposal);
    router.post("/organizations/{orgId}/documents/{docId}/proposal/undo", undoAutoPosting);
    router.post("/organizations/{orgId}/documents/{docId}/analyze", analyze);
    router.post("/organizations/{orgId}/invoices", createInvoice);
    router.post("/organizations/{orgId}/invoices/{invoiceId}/draft", draftJournal);
    // Linking and approving name both the conversation and the journal, because each of them
    // changes the journal and writes a message into the conversation.
    router.post("/organizations/{orgId}/conversations/{conversationId}/journals/{journalId}/link",
                linkJournal);
    router.post("/organizations/{orgId}/conversations/{conversationId}/journals/{journalId}/approve",
                approveJournal);
}

} // namespace localservice
