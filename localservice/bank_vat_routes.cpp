// The bank and VAT area of the stand-in: bank connections through a sandbox
// consent page on loopback, the open bank lines with booking suggestions and
// the lists they refer to, the VAT return of each quarter and the other VAT
// filings. Canned figures per organisation, made on first use; booking a line
// removes it from the open list.
#include "archive_area.h"
#include "bank_vat_area.h"
#include "router.h"

#include <QDate>
#include <QUrl>

#include <memory>

namespace localservice {

namespace {

// Banks of the demo. Choosing the last one answers with a consent link on a
// host that is not the provider's, so the app's link check can be seen.
const char* const kBanks[] = {"ABN AMRO", "ING",  "Rabobank",     "ASN Bank",
                              "bunq",     "Knab", "Triodos Bank", "Demo Bank (bad link)"};
constexpr char kBadLinkBank[] = "Demo Bank (bad link)";

} // namespace

// What the area holds per organisation.
struct BankVatOrgData {
    Json connections = Json::array();
    Json transactions = Json::array();
    Json partners = Json::array();
    Json invoices = Json::array();
    Json missing = Json::array();
    Json kor;
    Json corrections = Json::array();
    int nextLine = 1;
};

struct BankVatArea::Store {
    std::map<std::int64_t, BankVatOrgData> orgs;
};

namespace {

using Store = BankVatArea::Store;
using OrgData = BankVatOrgData;

Json line(OrgData& d, const char* counterparty, const char* description, const char* date, std::int64_t cents,
          Json suggestion = Json(), const char* blockReason = nullptr) {
    Json t{{"id", "bt-" + std::to_string(d.nextLine++)},
           {"status", "OPEN"},
           {"counterparty", counterparty},
           {"description", description},
           {"booking_date", date},
           {"amount_cents", cents},
           {"own_iban", "NL91ABNA0417164300"},
           {"bookingBlocked", blockReason != nullptr}};
    if (blockReason)
        t["bookingBlockReason"] = blockReason;
    if (!suggestion.is_null())
        t["suggestion"] = std::move(suggestion);
    return t;
}

void seed(OrgData& d) {
    d.partners = Json::array({Json{{"id", "p-1"}, {"full_name", "Sanne de Zon"}},
                              Json{{"id", "p-2"}, {"full_name", "Joost de Zon"}}});
    d.invoices = Json::array({
        Json{{"id", "inv-1"},
             {"supplier", "Hanos"},
             {"invoice_number", "H-24017"},
             {"remaining_cents", 48390}},
        Json{{"id", "inv-2"},
             {"supplier", "Meelfabriek Noord"},
             {"invoice_number", "2026-118"},
             {"remaining_cents", 126000}},
        Json{
            {"id", "inv-3"}, {"supplier", "Eneco"}, {"invoice_number", "E-9981"}, {"remaining_cents", 21475}},
        Json{{"id", "cinv-1"},
             {"supplier", "Hotel Zeezicht"},
             {"invoice_number", "V-2026-031"},
             {"remaining_cents", 86000}},
    });
    auto s = [](const char* category, const char* confidence, Json extra = Json::object()) {
        Json j{{"category", category}, {"confidence", confidence}};
        for (auto& [k, v] : extra.items())
            j[k] = v;
        return j;
    };
    Json& t = d.transactions;
    t.push_back(line(d, "Hanos", "Factuur H-24017", "2026-03-03T09:12:00+01:00", -48390,
                     s("SUPPLIER_INVOICE", "high", {{"invoiceId", "inv-1"}})));
    t.push_back(
        line(d, "Adyen", "Uitbetaling pinomzet 02-03", "2026-03-04", 231455, s("CARD_SETTLEMENT", "high")));
    t.push_back(line(d, "L. Bakker", "Salaris februari", "2026-02-28", -185000,
                     s("WAGES", "high", {{"employeeId", "e-1"}})));
    t.push_back(line(d, "S. de Zon", "Privé", "2026-03-05", -50000,
                     s("PARTNER_DRAWING", "high", {{"partnerId", "p-1"}})));
    t.push_back(line(d, "Meelfabriek Noord", "Factuur 2026-118", "2026-03-06", -126000,
                     s("SUPPLIER_INVOICE", "high", {{"invoiceId", "inv-2"}})));
    // Certain, but the invoice it names is no longer open: the run reports it.
    t.push_back(line(d, "Bakkersgroothandel", "Factuur BG-77", "2026-03-06", -9900,
                     s("SUPPLIER_INVOICE", "high", {{"invoiceId", "inv-gone"}})));
    t.push_back(line(d, "Shell", "Tankstation A7", "2026-03-07T17:40:00", -8450,
                     s("EXPENSE", "high", {{"expenseCode", "6600"}})));
    t.push_back(line(d, "Eneco", "Termijn maart", "2026-03-08", -21475,
                     s("SUPPLIER_INVOICE", "medium", {{"invoiceId", "inv-3"}})));
    t.push_back(line(d, "J. de Zon", "Overboeking", "2026-03-09", -30000,
                     s("PARTNER_DRAWING", "medium", {{"partnerId", "p-2"}})));
    t.push_back(line(d, "Hotel Zeezicht", "Factuur V-2026-031", "2026-03-10", 86000,
                     s("CUSTOMER_INVOICE", "medium", {{"invoiceId", "cinv-1"}})));
    t.push_back(line(d, "Bol.com", "Retour bestelling", "2026-03-10", 2499,
                     s("COST_REFUND", "medium", {{"expenseCode", "6000"}})));
    t.push_back(line(d, "", "Geldautomaat Markt 12", "2026-03-11", -20000));
    t.push_back(line(d, "Belastingdienst", "Btw 4e kwartaal", "2026-03-11", -312000));
    t.push_back(line(d, "Mollie", "Uitbetaling webwinkel", "2026-03-12", 45010));
    t.push_back(line(d, "Rabobank", "Pakketkosten", "2026-03-01", -1295,
                     s("EXPENSE", "high", {{"expenseCode", "6500"}}), "MULTIPLE_ACCOUNTS"));
    t.push_back(line(d, "Onbekend", "Storting", "2026-03-02", 10000, Json(), "ACCOUNT_NOT_IDENTIFIED"));
    t.push_back(line(d, "A. El Amrani", "Salaris februari", "2026-02-28", -164000,
                     s("WAGES", "high", {{"employeeId", "e-2"}}), "MIXED_ACCOUNT_IDENTITIES"));
    d.missing = Json::array({
        Json{{"counterparty", "Shell"},
             {"count", 3},
             {"dates", {"2026-01-14", "2026-02-11", "2026-03-07"}},
             {"totalCents", 25350}},
        Json{{"counterparty", "Bol.com"}, {"count", 1}, {"dates", {"2026-02-20"}}, {"totalCents", 4999}},
    });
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

OrgData& dataOf(Store& store, Call& call) {
    call.organization(); // 404/403 first
    const std::int64_t id = call.idParam("orgId");
    auto [it, fresh] = store.orgs.try_emplace(id);
    if (fresh)
        seed(it->second);
    return it->second;
}

Json* findById(Json& list, const std::string& id, const char* key = "id") {
    for (Json& j : list)
        if (j.is_object() && j.value(key, Json()).is_string() && j.value(key, "") == id)
            return &j;
    return nullptr;
}

// The quarter of a "YYYY-MM-DD" date: its first and last day; 400 otherwise.
std::pair<QDate, QDate> quarterOf(const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        throw ApiError{400, "BAD_DATE"};
    const QDate start(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
    return {start, start.addMonths(3).addDays(-1)};
}

std::string quarterLabel(const QDate& start) {
    return "Q" + std::to_string((start.month() - 1) / 3 + 1) + " " + std::to_string(start.year());
}

QByteArray escaped(const std::string& text) {
    return fromStd(text).toHtmlEscaped().toUtf8();
}

httpkit::Response consentPage(const std::string& title, const std::string& text, const std::string& link = {},
                              const std::string& linkText = {}) {
    QByteArray html =
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sandbox bank"
        "</title></head><body style=\"font-family:sans-serif;max-width:36em;margin:3em auto;color:#123\">"
        "<p><em>Sandbox of the account-information provider (demo)</em></p><h1>" +
        escaped(title) + "</h1><p>" + escaped(text) + "</p>";
    if (!link.empty())
        html += "<p><a href=\"" + escaped(link) + "\">" + escaped(linkText) + "</a></p>";
    html += "</body></html>";
    return httpkit::Response::bytes(html, "text/html; charset=utf-8");
}

} // namespace

BankVatArea::BankVatArea(State& state) : Area(state), store_(std::make_shared<Store>()) {}
BankVatArea::~BankVatArea() = default;

std::size_t BankVatArea::openLines(Call& call) {
    return dataOf(*store_, call).transactions.size();
}

void BankVatArea::addRoutes(Router& router) {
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
        const std::string id = "conn-" + std::to_string(call.state.nextId());
        d.connections.push_back(
            Json{{"id", id}, {"kind", "BANK"}, {"institution", institution}, {"status", "PENDING"}});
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
        if (!c || c->value("status", "") != "LINKED")
            throw ApiError{404, "NOT_FOUND"};
        (*c)["last_synced_at"] = isoNow();
        d.transactions.push_back(
            line(d, "Albert Heijn", "Boodschappen kantine",
                 toStd(QDate::currentDate().toString(Qt::ISODate)).c_str(), -2312,
                 Json{{"category", "EXPENSE"}, {"confidence", "medium"}, {"expenseCode", "6100"}}));
        return ok(Json{{"fetched", 1}});
    });
    router.post("/organizations/{orgId}/connections/{connectionId}/disconnect", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        const std::string id = toStd(call.param("connectionId"));
        for (auto it = d.connections.begin(); it != d.connections.end(); ++it)
            if (it->value("id", "") == id) {
                d.connections.erase(it);
                return ok(Json{{"ok", true}});
            }
        throw ApiError{404, "NOT_FOUND"};
    });
    // The sandbox consent page on loopback: approving links the connection.
    router.page("/sandbox/consent/{orgId}/{connectionId}", [store](Call& call) {
        const std::string base = toStd(call.state.options().origin) + "/sandbox/consent/" +
                                 toStd(call.param("orgId")) + "/" + toStd(call.param("connectionId"));
        auto it = store->orgs.find(call.param("orgId").toLongLong());
        Json* c = it == store->orgs.end()
                      ? nullptr
                      : findById(it->second.connections, toStd(call.param("connectionId")));
        if (!c)
            return consentPage("Unknown consent", "This consent request does not exist (any more).");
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
        OrgData& d = dataOf(*store, call);
        return ok(d.transactions); // only open lines are kept
    });
    // The partners are served by the account area, the employees by the
    // payroll area.
    router.get("/organizations/{orgId}/invoices/open", [store](Call& call) {
        Json supplier = Json::array();
        for (const Json& inv : dataOf(*store, call).invoices)
            if (inv.value("id", "").rfind("cinv-", 0) != 0)
                supplier.push_back(inv);
        return ok(supplier);
    });
    router.get("/organizations/{orgId}/bank/missing-documents",
               [store](Call& call) { return ok(dataOf(*store, call).missing); });
    router.post("/organizations/{orgId}/bank/transactions/{transactionId}/book", [store](Call& call) {
        if (std::optional<httpkit::Response> deposit = ArchiveArea::bookDeposit(call))
            return *deposit;
        OrgData& d = dataOf(*store, call);
        const std::string id = toStd(call.param("transactionId"));
        auto it = d.transactions.begin();
        while (it != d.transactions.end() && it->value("id", "") != id)
            ++it;
        if (it == d.transactions.end())
            throw ApiError{404, "NOT_FOUND"};
        if (it->value("bookingBlocked", false))
            throw ApiError{409, "BOOKING_BLOCKED"};
        const std::string category = call.text("category");
        if (category.empty())
            throw ApiError{400, "CATEGORY_REQUIRED"};
        if (category == "SUPPLIER_INVOICE" || category == "CUSTOMER_INVOICE") {
            Json* invoice = findById(d.invoices, call.text("invoiceId"));
            if (!invoice)
                throw ApiError{409, "INVOICE_NOT_OPEN"};
            const std::int64_t paid = std::abs(it->value("amount_cents", std::int64_t(0)));
            const std::int64_t left = invoice->value("remaining_cents", std::int64_t(0)) - paid;
            if (left <= 0)
                d.invoices.erase(d.invoices.begin() + (invoice - &d.invoices[0]));
            else
                (*invoice)["remaining_cents"] = left;
        }
        d.transactions.erase(it);
        return ok(Json{{"booked", true}});
    });

    // ---- VAT -----------------------------------------------------------------
    router.get("/organizations/{orgId}/vat-extra/icp/{date}", [store](Call& call) {
        dataOf(*store, call);
        const auto [start, end] = quarterOf(call.param("date"));
        const bool withRows = (start.month() - 1) / 3 % 2 == 1; // Q2 and Q4 have EU customers
        Json rows = Json::array();
        if (withRows) {
            rows.push_back(Json{{"vatId", "DE811907980"}, {"goodsEuros", 4200}, {"servicesEuros", 0}});
            rows.push_back(Json{{"vatId", "BE0403170701"}, {"goodsEuros", 0}, {"servicesEuros", 650}});
        }
        return ok(Json{{"label", quarterLabel(start)},
                       {"deadline", toStd(end.addMonths(1).toString(Qt::ISODate))},
                       {"required", withRows},
                       {"monthlyRequired", false},
                       {"rows", rows}});
    });
    router.get("/organizations/{orgId}/vat-extra/oss/{date}", [store](Call& call) {
        dataOf(*store, call);
        const auto [start, end] = quarterOf(call.param("date"));
        return ok(Json{{"label", quarterLabel(start)},
                       {"deadline", toStd(end.addMonths(1).toString(Qt::ISODate))},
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
        if (!QDate::fromString(fromStd(call.text("startsOn")), Qt::ISODate).isValid())
            throw ApiError{400, "BAD_DATE"};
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
                d.corrections.erase(it);
                return ok(Json{{"recorded", true}});
            }
        throw ApiError{404, "NOT_FOUND"};
    });
}

} // namespace localservice
