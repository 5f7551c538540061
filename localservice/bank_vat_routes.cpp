// The bank and VAT area of the stand-in: bank connections through a sandbox
// consent page on loopback, the open bank lines with booking suggestions and
// the lists they refer to (all taken from the demo books, so that the review,
// the bank book and home agree), the VAT return of each quarter and the other
// VAT filings. Booking a line books it in the bank book too.
#include "archive_area.h"
#include "bank_vat_area.h"
#include "books_data.h"
#include "router.h"

#include <QDate>
#include <QUrl>

#include <map>
#include <memory>
#include <set>

namespace localservice {

namespace {

// Banks of the demo. Choosing the last one answers with a consent link on a
// host that is not the provider's, so the app's link check can be seen.
const char* const kBanks[] = {"ABN AMRO", "ING",  "Rabobank",     "ASN Bank",
                              "bunq",     "Knab", "Triodos Bank", "Demo Bank (bad link)"};
// Has to stay equal to the last entry of kBanks, because the connect route compares the posted
// institution with it; with a difference that bank would get an ordinary consent link.
constexpr char kBadLinkBank[] = "Demo Bank (bad link)";

} // namespace

// What the area holds per organisation.
struct BankVatOrgData {
    // Each entry starts as PENDING, becomes LINKED on the approve page and is erased by
    // disconnect.
    Json connections = Json::array();
    // The open lines come from the books; these are the ones a sync added.
    Json synced = Json::array();
    // The books' open lines the owner has booked here.
    std::set<std::string> booked;
    // What was paid here on the books' open invoices, per invoice id.
    std::map<std::string, std::int64_t> paidOnInvoices;
    // Null until seed() fills it; the handlers reach it through dataOf, which seeds before it
    // hands the data out.
    Json kor;
    // Recording a correction erases its entry, so the list holds what is still to be recorded.
    Json corrections = Json::array();
    // Numbers the "bt-" ids and is not turned back when a line is booked, so an id does not
    // return. The seed takes 1 to 3, so the first sync gets bt-4.
    int nextLine = 1;
};

// Shared by the area and its route handlers. A std::map keeps its elements in place when others
// are added, so a reference from dataOf stays good while another organisation gets its entry.
struct BankVatArea::Store {
    std::map<std::int64_t, BankVatOrgData> orgs;
};

namespace {

using Store = BankVatArea::Store;
using OrgData = BankVatOrgData;

// A line that a bank sync brought in after the books were made.
Json syncedLine(OrgData& d, const char* counterparty, const char* description, const std::string& date,
                std::int64_t cents, Json suggestion) {
    // The sign of the amount gives the direction: the costs and wages are negative, the deposit
    // positive. The counter moves on with each call, also when pausedLine makes the call.
    return Json{{"id", "bt-" + std::to_string(d.nextLine++)},
                {"status", "OPEN"},
                {"counterparty", counterparty},
                {"description", description},
                {"booking_date", date},
                {"amount_cents", cents},
                {"own_iban", "NL91ABNA0417164300"},
                {"bookingBlocked", false},
                {"suggestion", std::move(suggestion)}};
}

// Lines the service cannot place in the books because it cannot tell whose
// account they are from: their booking is paused, one per reason, and the
// bank book does not hold them.
Json pausedLine(OrgData& d, const char* counterparty, const char* description, int daysAgo,
                std::int64_t cents, const char* reason, const char* iban, Json suggestion = Json()) {
    // Starts as an ordinary synced line, so it takes its id from the same counter; the date counts
    // back from the day of seeding. The fields that differ are overwritten below.
    Json t = syncedLine(d, counterparty, description,
                        toStd(QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate)), cents,
                        std::move(suggestion));
    // A caller that passes no suggestion gets a line without that key, rather than one with a null
    // in it.
    if (t["suggestion"].is_null())
        t.erase("suggestion");
    // Replaces the account number that syncedLine fills in for its ordinary lines.
    t["own_iban"] = iban;
    // The book route answers BOOKING_BLOCKED on this flag. bookOpenLines does not meet these
    // lines, as it walks through the books' own only.
    t["bookingBlocked"] = true;
    t["bookingBlockReason"] = reason;
    return t;
}

// Runs once per organisation, from dataOf. A second run would bring back lines and corrections
// that were handled already, the lines under new ids.
void seed(OrgData& d) {
    d.synced = Json::array(
        {pausedLine(d, "Rabobank", "Pakketkosten", 1, -1295, "MULTIPLE_ACCOUNTS", "NL44RABO0123456789",
                    Json{{"category", "EXPENSE"}, {"confidence", "high"}, {"expenseCode", "6500"}}),
         pausedLine(d, "Onbekend", "Storting", 2, 10000, "ACCOUNT_NOT_IDENTIFIED", ""),
         pausedLine(d, "A. El Amrani", "Salaris", 2, -164000, "MIXED_ACCOUNT_IDENTITIES",
                    "NL02INGB0001234567",
                    Json{{"category", "WAGES"}, {"confidence", "high"}, {"employeeId", "e-2"}})});
    // Counted in cents: 1720000 of 2000000 is 86 percent of the limit. The status is a fixed text
    // and is not derived from these two numbers.
    d.kor = Json{
        {"turnoverCents", 1720000}, {"limitCents", 2000000}, {"active", false}, {"status", "NEAR_LIMIT"}};
    // The service's own order of the boxes, not sorted.
    d.corrections = Json::array({Json{{"filingId", "f-2025-q4"},
                                      {"start", "2025-10-01"},
                                      {"end", "2025-12-31"},
                                      {"dueEuros", 1480},
                                      {"diff",
                                       {{"5b", {{"vat", -260}}},
                                        {"1a", {{"base", 8200}, {"vat", 1722}}},
                                        {"1b", {{"base", 200}, {"vat", 18}}}}}}});
}

// The way in for the routes that need the organisation's data: it checks the access, creates and
// seeds the data on first use and gives a reference, so what a handler changes is kept for the
// next request.
OrgData& dataOf(Store& store, Call& call) {
    call.organization(); // 404/403 first
    const std::int64_t id = call.idParam("orgId");
    // Does nothing when the organisation has an entry, so earlier bookings and connections
    // survive; fresh is true just for the request that created it. The access check stands above
    // it so that a refused call leaves no entry behind.
    auto [it, fresh] = store.orgs.try_emplace(id);
    if (fresh)
        seed(it->second);
    return it->second;
}

// Gives a pointer into the list itself, so that the caller can change the entry; it is good until
// something is added to or erased from that list. The string test comes before the comparison
// because value() with a text default throws on a value of another type.
Json* findById(Json& list, const std::string& id, const char* key = "id") {
    for (Json& j : list)
        if (j.is_object() && j.value(key, Json()).is_string() && j.value(key, "") == id)
            return &j;
    return nullptr;
}

// Takes the id from the organisation's record instead of the route, for the lookups in the books.
std::int64_t orgIdOf(Call& call) {
    return call.organization().at("id").get<std::int64_t>();
}

// The open lines: the books' own, then the ones a sync brought in.
Json openTransactions(OrgData& d, Call& call) {
    // The result is a list of its own, so adding the synced lines leaves d.synced as it is. The
    // booked set is not consulted here: the books' lines are taken as openBankLines gives them.
    Json out = books::openBankLines(books::booksOf(call.state, orgIdOf(call)));
    for (const Json& t : d.synced)
        out.push_back(t);
    return out;
}

// The books' open purchase invoices, less what was paid on them here.
Json openInvoices(OrgData& d, Call& call) {
    // Built anew on each call, so a payment recorded by the book route shows at the next request.
    Json out = Json::array();
    // The loop variable is a copy on purpose: the subtraction below must not reach the books, or a
    // payment would be taken off again at each call.
    for (Json inv : books::openPurchaseInvoices(books::booksOf(call.state, orgIdOf(call)))) {
        // Uses find, as the index operator would add a zero entry for each invoice looked at.
        const auto paid = d.paidOnInvoices.find(inv.value("id", ""));
        if (paid != d.paidOnInvoices.end())
            inv["remaining_cents"] = inv.value("remaining_cents", std::int64_t(0)) - paid->second;
        // An invoice paid in full or overpaid drops out. With 12100 cents remaining, a payment of
        // 5000 leaves it in the list at 7100 and a further 7100 brings it to 0, which removes it.
        if (inv.value("remaining_cents", std::int64_t(0)) > 0)
            out.push_back(std::move(inv));
    }
    return out;
}

// The quarter of a "YYYY-MM-DD" date: its first and last day; 400 otherwise.
std::pair<QDate, QDate> quarterOf(const QString& text) {
    // A text that is no date, or a day that does not exist, gives an invalid QDate and not an
    // exception, hence the test.
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw ApiError{400, "BAD_DATE"};
    // The integer division rounds down to the quarter: for May (5 - 1) / 3 * 3 + 1 = 4, so the
    // start is 1 April. Three months on is 1 July, and one day back gives 30 June.
    const QDate start(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    return {start, start.addMonths(3).addDays(-1)};
}

// Expects the first day of a quarter from quarterOf: a start of 2025-04-01 gives (4 - 1) / 3 + 1 =
// 2, so "Q2 2025".
std::string quarterLabel(const QDate& start) {
    return "Q" + std::to_string((start.month() - 1) / 3 + 1) + " " + std::to_string(start.year());
}

// Quotes are escaped as well, so the result can stand in the href attribute of consentPage as well
// as in the text. The institution comes from a request, and a bracket in it would otherwise break
// the page.
QByteArray escaped(const std::string& text) {
    return fromStd(text).toHtmlEscaped().toUtf8();
}

// Title, text and link are plain text and get escaped here; a caller that escaped them first would
// show the entities to the reader.
httpkit::Response consentPage(const std::string& title, const std::string& text, const std::string& link = {},
                              const std::string& linkText = {}) {
    QByteArray html =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sandbox bank"
        "</title></head><body style=\"font-family:sans-serif;max-width:36em;margin:3em auto;color:#123\">"
        "<p><em>Sandbox of the account-information provider (demo)</em></p><h1>" +
        escaped(title) + "</h1><p>" + escaped(text) + "</p>";
    // Pages that end the flow pass no link and so show no button; linkText then goes unused.
    if (!link.empty())
        html += "<p><a href=\"" + escaped(link) + "\">" + escaped(linkText) + "</a></p>";
    html += "</body></html>";
    return httpkit::Response::bytes(html, "text/html; charset=utf-8");
}

} // namespace

// A shared pointer, because the handlers of addRoutes hold on to the store too.
BankVatArea::BankVatArea(State& state) : Area(state), store_(std::make_shared<Store>()) {}
BankVatArea::~BankVatArea() = default;

// Counts the paused and the synced lines as well. The first call for an organisation seeds it, so
// the three paused lines are in the number from the start.
std::size_t BankVatArea::openLines(Call& call) {
    return openTransactions(dataOf(*store_, call), call).size();
}

// Works without a Call: it checks no access and seeds nothing. An organisation that has no data
// yet gives an empty set, and the caller gets a copy that later bookings do not change.
std::set<std::string> BankVatArea::bookedLines(std::int64_t orgId) const {
    const auto it = store_->orgs.find(orgId);
    return it == store_->orgs.end() ? std::set<std::string>() : it->second.booked;
}

// Goes through the books' lines in their order and marks them like the book route does, but
// without a category or an invoice. Synced lines stay open.
std::vector<std::string> BankVatArea::bookOpenLines(Call& call, std::size_t most) {
    OrgData& d = dataOf(*store_, call);
    std::vector<std::string> ids;
    for (const Json& line : books::openBankLines(books::booksOf(call.state, orgIdOf(call)))) {
        // Tested before a line is booked, so a limit of 0 books nothing. Paused lines are skipped
        // without counting: with a limit of 2 and the first line paused, the second and third are
        // booked.
        if (ids.size() >= most)
            break;
        if (line.value("bookingBlocked", false))
            continue;
        const std::string id = line.value("id", "");
        // The same set that bookedLines reports and from which reopenLine erases.
        d.booked.insert(id);
        ids.push_back(id);
    }
    return ids;
}

// The erase count is 1 when the id was marked and 0 otherwise, so a second call for the same line
// gives false. A booked synced line was removed and never marked, so it cannot be opened again
// this way.
bool BankVatArea::reopenLine(std::int64_t orgId, const std::string& id) {
    const auto it = store_->orgs.find(orgId);
    return it != store_->orgs.end() && it->second.booked.erase(id) > 0;
}

void BankVatArea::addRoutes(Router& router) {
    // The handlers capture this pointer by value and not the area itself, so the data lives as
    // long as a handler that uses it.
    const std::shared_ptr<Store> store = store_;

    // ---- bank connections ---------------------------------------------------
    router.get("/organizations/{orgId}/connections", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        return ok(
            Json{{"connections", d.connections},
                 {"available",
                  {{"bank", {{"providers", Json::array({"ENABLE_BANKING"})}, {"environment", "SANDBOX"}}}}}});
    });
    router.get("/organizations/{orgId}/connections/banks", [store](Call& call) {
        call.requireRole({"OWNER"});
        Json banks = Json::array();
        for (const char* b : kBanks)
            banks.push_back(b);
        return ok(Json{{"banks", banks}});
    });
    router.post("/organizations/{orgId}/connections/bank", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        const std::string institution = call.text("institution");
        if (institution.empty())
            throw ApiError{400, "INSTITUTION_REQUIRED"};
        // Taken from the counter of the whole state and not from nextLine, so connections of
        // different organisations do not share an id.
        const std::string id = "conn-" + std::to_string(call.state.nextId());
        // Stored before the link is given out, since the consent page looks the connection up by
        // this id.
        d.connections.push_back(
            Json{{"id", id}, {"kind", "BANK"}, {"institution", institution}, {"status", "PENDING"}});
        // The path has to match the two page routes below: organisation 7 with connection conn-12
        // gives /sandbox/consent/7/conn-12. The bank with the bad link gets a PENDING connection
        // too, but its link does not lead to the page that could approve it.
        const std::string authUrl = institution == kBadLinkBank
                                        ? "https://consent.example.net/authorize?session=" + id
                                        : toStd(call.state.options().origin) + "/sandbox/consent/" +
                                              std::to_string(call.idParam("orgId")) + "/" + id;
        return ok(Json{{"authUrl", authUrl}, {"status", "PENDING"}});
    });
    router.post("/organizations/{orgId}/connections/{connectionId}/sync", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        Json* c = findById(d.connections, toStd(call.param("connectionId")));
        // A connection that still waits for consent answers the same as an unknown one.
        if (!c || c->value("status", "") != "LINKED")
            throw ApiError{404, "NOT_FOUND"};
        (*c)["last_synced_at"] = isoNow();
        // Each sync adds one more line with a new id and today's date, so two syncs leave two open
        // lines. The pointer c stays good, because the line goes into another list than the
        // connections.
        d.synced.push_back(syncedLine(
            d, "Albert Heijn", "Boodschappen kantine", toStd(QDate::currentDate().toString(Qt::ISODate)),
            -2312, Json{{"category", "EXPENSE"}, {"confidence", "medium"}, {"expenseCode", "6100"}}));
        return ok(Json{{"fetched", 1}});
    });
    router.post("/organizations/{orgId}/connections/{connectionId}/disconnect", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        const std::string id = toStd(call.param("connectionId"));
        for (auto it = d.connections.begin(); it != d.connections.end(); ++it)
            if (it->value("id", "") == id) {
                // Erasing makes the iterator invalid, so the handler returns at once and does not
                // continue the loop. Lines from earlier syncs stay open.
                d.connections.erase(it);
                return ok(Json{{"ok", true}});
            }
        throw ApiError{404, "NOT_FOUND"};
    });
    // The sandbox consent page on loopback: approving links the connection.
    router.page("/sandbox/consent/{orgId}/{connectionId}", [store](Call& call) {
        const std::string base = toStd(call.state.options().origin) + "/sandbox/consent/" +
                                 toStd(call.param("orgId")) + "/" + toStd(call.param("connectionId"));
        // A plain find and not dataOf, so an unknown organisation gives a readable page and no new
        // entry.
        auto it = store->orgs.find(call.param("orgId").toLongLong());
        Json* c = it == store->orgs.end()
                      ? nullptr
                      : findById(it->second.connections, toStd(call.param("connectionId")));
        if (!c)
            return consentPage("Unknown consent", "This consent request does not exist (any more).");
        // Approving is offered for a PENDING connection only, which keeps a reopened page from
        // asking for consent twice.
        if (c->value("status", "") != "PENDING")
            return consentPage("Already handled", "You can return to Kwantel.");
        return consentPage(
            "Give consent to " + c->value("institution", std::string("your bank")),
            "Kwantel asks to read the accounts, balances and transactions of your business account "
            "for 180 days. It cannot make payments.",
            base + "/approve", "Approve and return to Kwantel");
    });
    router.page("/sandbox/consent/{orgId}/{connectionId}/approve", [store](Call& call) {
        auto it = store->orgs.find(call.param("orgId").toLongLong());
        Json* c = it == store->orgs.end()
                      ? nullptr
                      : findById(it->second.connections, toStd(call.param("connectionId")));
        // After the approval the status is no longer PENDING, so reloading this page shows the
        // unknown consent text and leaves the sync time alone.
        if (!c || c->value("status", "") != "PENDING")
            return consentPage("Unknown consent", "This consent request does not exist (any more).");
        (*c)["status"] = "LINKED";
        (*c)["last_synced_at"] = isoNow();
        return consentPage("Consent given",
                           "Your bank account is connected. You can return to Kwantel and refresh.");
    });

    // ---- bank booking ------------------------------------------------------
    router.get("/organizations/{orgId}/bank/transactions", [store](Call& call) {
        // Without a status: the movements the rent deposit check looks at.
        if (!call.request.query.hasQueryItem(QStringLiteral("status")))
            return ArchiveArea::depositMovements(call);
        // Only the presence of the status parameter is tested above; its value makes no difference
        // to the list.
        return ok(openTransactions(dataOf(*store, call), call));
    });
    // The partners are served by the account area, the employees by the
    // payroll area.
    router.get("/organizations/{orgId}/invoices/open",
               [store](Call& call) { return ok(openInvoices(dataOf(*store, call), call)); });
    router.get("/organizations/{orgId}/bank/missing-documents", [store](Call& call) {
        // Called for its access check; the data itself is not needed.
        dataOf(*store, call);
        return ok(books::missingDocuments(books::booksOf(call.state, orgIdOf(call))));
    });
    router.post("/organizations/{orgId}/bank/transactions/{transactionId}/book", [store](Call& call) {
        // The archive area gets the first go, and when it gives an answer that ends the request
        // before the bank lines are looked at.
        if (std::optional<httpkit::Response> deposit = ArchiveArea::bookDeposit(call))
            return *deposit;
        OrgData& d = dataOf(*store, call);
        const std::string id = toStd(call.param("transactionId"));
        // Has to be a named variable: line points into this list until the booking is done.
        const Json open = openTransactions(d, call);
        const Json* line = nullptr;
        for (const Json& t : open)
            if (t.value("id", "") == id)
                line = &t;
        if (!line)
            throw ApiError{404, "NOT_FOUND"};
        // Stands before the reading of the category, so a paused line is refused whatever the
        // request chooses.
        if (line->value("bookingBlocked", false))
            throw ApiError{409, "BOOKING_BLOCKED"};
        const std::string category = call.text("category");
        if (category.empty())
            throw ApiError{400, "CATEGORY_REQUIRED"};
        if (category == "SUPPLIER_INVOICE" || category == "CUSTOMER_INVOICE") {
            const std::string invoiceId = call.text("invoiceId");
            bool isOpen = false;
            // openInvoices has already taken off earlier payments, so an invoice that was paid in
            // full here is refused.
            for (const Json& inv : openInvoices(d, call))
                isOpen = isOpen || inv.value("id", "") == invoiceId;
            if (!isOpen)
                throw ApiError{409, "INVOICE_NOT_OPEN"};
            // Payments out are negative, so a line of -12100 adds 12100. A first payment starts
            // from 0 and later ones add up. The checks are all behind us here, so a refused
            // booking records nothing.
            d.paidOnInvoices[invoiceId] += std::abs(line->value("amount_cents", std::int64_t(0)));
        }
        // Looks whether the line came from a sync, which decides how it is taken off the open
        // lines.
        auto synced = d.synced.begin();
        while (synced != d.synced.end() && synced->value("id", "") != id)
            ++synced;
        // A synced line exists only in this list and is removed. A line of the books belongs to
        // the books, so just its id is noted in booked.
        if (synced != d.synced.end())
            d.synced.erase(synced);
        else
            d.booked.insert(id);
        return ok(Json{{"booked", true}});
    });

    // ---- VAT -----------------------------------------------------------------
    router.get("/organizations/{orgId}/vat-extra/icp/{date}", [store](Call& call) {
        dataOf(*store, call);
        const auto [start, end] = quarterOf(call.param("date"));
        // Counts the quarters from 0, and the odd ones have rows: April gives 3 / 3 = 1, July
        // gives 6 / 3 = 2, which is even.
        const bool withRows = (start.month() - 1) / 3 % 2 == 1; // Q2 and Q4 have EU customers
        Json rows = Json::array();
        if (withRows) {
            rows.push_back(Json{{"vatId", "DE811907980"}, {"goodsEuros", 4200}, {"servicesEuros", 0}});
            rows.push_back(Json{{"vatId", "BE0403170701"}, {"goodsEuros", 0}, {"servicesEuros", 650}});
        }
        return ok(Json{{"label", quarterLabel(start)},
                       {"deadline", toStd(books::quarterDeadline(start).toString(Qt::ISODate))},
                       {"required", withRows},
                       {"monthlyRequired", false},
                       {"rows", rows}});
    });
    router.get("/organizations/{orgId}/vat-extra/oss/{date}", [store](Call& call) {
        dataOf(*store, call);
        const auto [start, end] = quarterOf(call.param("date"));
        // Only the label and the deadline follow the date; the amounts are fixed, in cents. 184000
        // at 19 percent is 34960, and 62050 at 21 percent is 13030.5, rounded up to 13031.
        return ok(Json{{"label", quarterLabel(start)},
                       {"deadline", toStd(books::quarterDeadline(start).toString(Qt::ISODate))},
                       {"yearDistanceSalesCents", 412550},
                       {"thresholdCents", 1000000},
                       {"countries",
                        {Json{{"country", "DE"}, {"baseCents", 184000}, {"vatCents", 34960}},
                         Json{{"country", "BE"}, {"baseCents", 62050}, {"vatCents", 13031}}}}});
    });
    router.get("/organizations/{orgId}/vat-extra/kor",
               [store](Call& call) { return ok(dataOf(*store, call).kor); });
    router.post("/organizations/{orgId}/vat-extra/kor", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        // Tested before anything is written, so a bad date leaves the scheme as it was.
        if (!QDate::fromString(fromStd(call.text("startsOn")), Qt::ISODate).isValid())
            throw ApiError{400, "BAD_DATE"};
        // Posting again replaces the start date and the reference; turnover, limit and status keep
        // their seeded values.
        d.kor["active"] = true;
        d.kor["startsOn"] = call.text("startsOn");
        d.kor["reference"] = call.text("reference");
        return ok(d.kor);
    });
    router.get("/organizations/{orgId}/vat-extra/corrections", [store](Call& call) {
        return ok(Json{{"corrections", dataOf(*store, call).corrections}});
    });
    router.post("/organizations/{orgId}/vat-extra/corrections", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        if (call.text("method") != "SUPPLETIE")
            throw ApiError{400, "BAD_METHOD"};
        const std::string filing = call.text("filingId");
        for (auto it = d.corrections.begin(); it != d.corrections.end(); ++it)
            if (it->value("filingId", "") == filing) {
                // Taking the entry out is the whole record of the correction, so sending the same
                // filing again gives 404.
                d.corrections.erase(it);
                return ok(Json{{"recorded", true}});
            }
        throw ApiError{404, "NOT_FOUND"};
    });
}

} // namespace localservice
