// The open customer invoices and refunds, the year's result and the record
// of a filed VAT return.
#include "books_data.h"
#include "records_area.h"
#include "router.h"

namespace localservice {

namespace {

// Serves the open invoices and refunds, the year's result and the recording of VAT filings.
// RecordsArea::data generates an organisation's lists on first use and keeps them in memory with
// its filed quarters. The filing route and markFiling meet in the "filed" map, keyed by a
// quarter's first day: the route adds an entry, and markFiling then shows that return as FILED.
// The result is not stored but added up from the books on each request.
const char* const kRecordsCustomers[] = {"Bakkerij De Korenaar", "Studio Noord",  "Gemeente Utrecht",
                                         "Café Het Hoekje",      "Van Dijk Bouw", "Fietsenmaker Jansen"};
const char* const kRecordsSuppliers[] = {"Makro", "Bol.com Zakelijk", "KPN", "Hanos", "Coolblue"};

// The party and number keys are parameters because the lists name these fields differently:
// customer with invoice_number, but supplier with credit_number.
Json recordsOpenItem(const char* partyKey, const std::string& party, const char* numberKey,
                     const std::string& number, std::int64_t remaining, const std::string& id) {
    return Json{{"id", id}, {partyKey, party}, {numberKey, number}, {"remaining_cents", remaining}};
}

QDate recordsQuarterStart(QDate day) {
    // Integer division groups the months by three: May gives (5 - 1) / 3 = 1, and 1 * 3 + 1 = 4,
    // so 1 April. The day must be valid, which the callers check first.
    return QDate(day.year(), ((day.month() - 1) / 3) * 3 + 1, 1);
}

RecordsArea::OrgData& recordsOf(Call& call) {
    return call.area<RecordsArea>().data(call.organizationId());
}

} // namespace

RecordsArea::OrgData& RecordsArea::data(std::int64_t orgId) {
    // References to an entry stay valid when other organisations are added, as a std::map does not
    // move its elements.
    OrgData& d = orgs_[orgId];
    if (d.seeded)
        return d;
    d.seeded = true;
    const int year = QDate::currentDate().year();
    // Numbers run from year-041 to year-046. The amount grows by 12350 cents per invoice and
    // shifts a little with the organisation: for id 9 the third one is 45000 + 24700 + 200 =
    // 69900.
    for (int i = 0; i < 6; ++i)
        d.customerInvoices.push_back(recordsOpenItem("customer", kRecordsCustomers[i % 6], "invoice_number",
                                                     std::to_string(year) + "-0" + std::to_string(41 + i),
                                                     45000 + i * 12350 + (orgId % 7) * 100,
                                                     "cinv-open-" + std::to_string(i + 1)));
    for (int i = 0; i < 2; ++i)
        d.supplierRefunds.push_back(recordsOpenItem("supplier", kRecordsSuppliers[i], "credit_number",
                                                    "CN-" + std::to_string(880 + i), 2495 + i * 1810,
                                                    "scr-" + std::to_string(i + 1)));
    d.customerRefunds.push_back(recordsOpenItem("customer", kRecordsCustomers[3], "credit_number",
                                                "C-" + std::to_string(year) + "-07", 6050, "ccr-1"));
    return d;
}

void RecordsArea::markFiling(std::int64_t orgId, Json& vat, QDate today) {
    const QDate start =
        QDate::fromString(QString::fromStdString(vat.value("start", std::string())), Qt::ISODate);
    // A return without a readable start date keeps the status it came with.
    if (!start.isValid())
        return;
    const OrgData& d = data(orgId);
    // Tested before the draft rule, which would otherwise turn last quarter's return back into a
    // draft after its filing was recorded.
    if (d.filed.count(start)) {
        vat["status"] = "FILED";
        return;
    }
    // The owner files the quarter before today's now: it stays a draft until
    // its filing is recorded.
    if (start == recordsQuarterStart(today).addMonths(-3))
        vat["status"] = "DRAFT";
}

void RecordsArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/customer-invoices/open",
               [](Call& call) { return ok(recordsOf(call).customerInvoices); });
    router.get("/organizations/{orgId}/supplier-credits/refunds/open",
               [](Call& call) { return ok(recordsOf(call).supplierRefunds); });
    router.get("/organizations/{orgId}/customer-credits/refunds/open",
               [](Call& call) { return ok(recordsOf(call).customerRefunds); });

    // The result of the year that holds "date", up to that day.
    router.get("/organizations/{orgId}/reports/pnl", [](Call& call) {
        const QDate day =
            QDate::fromString(call.request.query.queryItemValue(QStringLiteral("date")), Qt::ISODate);
        // A missing "date" parameter reads as an empty text and is refused here as well.
        if (!day.isValid())
            return error(400, "INVALID_DATE");
        const books::Books b = books::booksOf(call.state, call.organizationId());
        const Json balance = books::trialBalance(b, QDate(day.year(), 1, 1), day);
        std::int64_t revenue = 0;
        std::int64_t expenses = 0;
        for (const Json& account : balance.value("accounts", Json::array())) {
            const std::string kind = account.value("kind", std::string());
            // Debit minus credit, so revenue, which is booked on the credit side, comes out
            // negative and is subtracted to make it positive. Revenue credited for 500000 and
            // expenses debited for 120000 give a profit of 380000. Accounts of other kinds do not
            // count.
            const std::int64_t moved =
                account.value("debitCents", std::int64_t(0)) - account.value("creditCents", std::int64_t(0));
            if (kind == "REVENUE")
                revenue -= moved;
            else if (kind == "EXPENSE")
                expenses += moved;
        }
        return ok(Json{{"revenue", revenue}, {"expenses", expenses}, {"profit", revenue - expenses}});
    });

    // Records that the return of the quarter holding "date" was filed; its
    // period is closed from then on.
    router.post("/organizations/{orgId}/vat-filings", [](Call& call) {
        call.requireRole({"OWNER"});
        const QDate day = QDate::fromString(QString::fromStdString(call.text("date")), Qt::ISODate);
        if (!day.isValid())
            return error(400, "INVALID_DATE");
        // Trimmed before it is measured, so spaces cannot make up the three characters; the
        // trimmed text is also what gets stored.
        const QString reference = QString::fromStdString(call.text("reference")).trimmed();
        if (reference.size() < 3)
            return error(400, "REFERENCE_REQUIRED");
        if (!call.flag("confirmSubmitted"))
            return error(400, "CONFIRMATION_REQUIRED");
        OrgData& d = recordsOf(call);
        // Any day of a quarter leads to the same key: 2025-02-10 and 2025-03-31 both give
        // 2025-01-01. That is what lets the next check refuse a second filing and keep the first
        // reference.
        const QDate start = recordsQuarterStart(day);
        if (d.filed.count(start))
            return error(409, "VAT_RETURN_ALREADY_FILED");
        d.filed[start] = reference.toStdString();
        return ok(
            Json{{"ok", true}, {"start", start.toString(Qt::ISODate).toStdString()}, {"status", "FILED"}});
    });
}

} // namespace localservice
