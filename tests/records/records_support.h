/*
 * Builds the JSON a fake service answers with when a records overview loads, and the paths those
 * answers belong to. A section key such as "bank" ties the two together: route() turns it into a
 * path under kRoot, and scriptAll() registers an answer for that path. The builders return values,
 * so a test can change one field of its own copy before scripting it. Answers have to be
 * registered before the page that asks for them is opened. Amounts are in cents and shift with the
 * index, so neighbouring rows of a list differ.
 */
#pragma once
// Shared by the records overview's tests and benchmark: the organisation,
// the nine lists a refresh asks for and answers for each.
#include "core/json.h"
#include "core/main.h"
#include "support/fake_service.h"

#include <QString>
#include <QStringList>

namespace rectest {

using kwantel::Json;

// The 7 is also the id that organization() hands out; the two have to stay equal, or a page built
// from that organization asks for paths nobody scripted.
inline const QString kRoot = QStringLiteral("/organizations/7");

inline Json organization(const char* role = "OWNER", const char* form = "EENMANSZAAK", bool demo = false) {
    return Json{{"id", 7}, {"name", "Bakkerij Zon"}, {"role", role}, {"legal_form", form}, {"is_demo", demo}};
}

// The route (path without query) of each section, in the page's order.
inline QString route(const QString& key, const QString& today = kwantel::main::amsterdamToday()) {
    if (key == QLatin1String("archive"))
        return kRoot + "/archive";
    if (key == QLatin1String("sales"))
        return kRoot + "/sales-days";
    if (key == QLatin1String("bank"))
        return kRoot + "/bank/transactions";
    if (key == QLatin1String("supplierInvoices"))
        return kRoot + "/invoices/open";
    if (key == QLatin1String("customerInvoices"))
        return kRoot + "/customer-invoices/open";
    if (key == QLatin1String("supplierRefunds"))
        return kRoot + "/supplier-credits/refunds/open";
    if (key == QLatin1String("customerRefunds"))
        return kRoot + "/customer-credits/refunds/open";
    if (key == QLatin1String("pnl"))
        return kRoot + "/reports/pnl";
    // Whatever was not matched above ends here, "vat" as well as a misspelled key. The day is part
    // of the path, and its default is read anew at each call, in Amsterdam time.
    return kRoot + "/vat/" + today;
}

inline QStringList keys() {
    return {"archive",         "sales", "bank", "supplierInvoices", "customerInvoices", "supplierRefunds",
            "customerRefunds", "pnl",   "vat"};
}

// The counts do not follow from the items: the default speaks of 3 purchases and 1 sale even for
// an empty list, which lets a test tell the two sources apart.
inline Json archive(int items, Json counts = Json{{"PURCHASES", 3}, {"RECEIPTS", 0}, {"SALES", 1}}) {
    Json list = Json::array();
    // The day runs from 10 to 27 and then starts again, so it keeps two digits and exists in
    // November: item 17 is dated 2026-11-27, item 18 again 2026-11-10.
    for (int i = 0; i < items; ++i)
        list.push_back(Json{{"id", "d" + std::to_string(i)},
                            {"title", "Invoice " + std::to_string(i)},
                            {"subtitle", "Makro"},
                            {"date", "2026-11-" + std::to_string(10 + i % 18)},
                            {"amountCents", 1000 + i},
                            {"path", "/documents/" + std::to_string(i)},
                            {"mime", "application/pdf"},
                            {"fileName", "invoice.pdf"}});
    return Json{{"items", list}, {"counts", counts}};
}

inline Json openItems(const char* party, const char* number, int n, const char* prefix = "X") {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(Json{{party, std::string(prefix) + " party " + std::to_string(i)},
                            {number, "N-" + std::to_string(i)},
                            {"remaining_cents", 1500 + i}});
    return list;
}

inline Json bankEntries(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(Json{{"id", "t" + std::to_string(i)},
                            {"counterparty", "Counterparty " + std::to_string(i)},
                            {"booking_date", "2026-12-01"},
                            {"own_iban", "NL91ABNA0417164300"},
                            {"amount_cents", -2500 - i}});
    return list;
}

// The label stays "Q4 2026" whatever start is passed; a test that shows the label sets it itself.
inline Json vatReturn(const char* start = "2026-10-01", const char* status = "DRAFT") {
    return Json{{"start", start}, {"status", status}, {"label", "Q4 2026"}, {"cents", {{"5g", 123456}}}};
}

// Scripts an answer for every section (`vat` for the current quarter) but
// those in `skip`, which the test scripts itself.
inline void scriptAll(testing::FakeService& service, Json vat = vatReturn(), const QStringList& skip = {}) {
    const auto script = [&](const char* key, const Json& answer) {
        if (!skip.contains(QString::fromLatin1(key)))
            service.onJson("GET", route(QString::fromLatin1(key)), answer);
    };
    script("archive", archive(2));
    // One amount is a number, the other text. Together they are 1250 cents, which the sales row
    // has to show as €12,50.
    script("sales", Json::array({Json{{"sales_date", "2026-12-01"},
                                      {"source", "POS"},
                                      {"status", "BOOKED"},
                                      {"gross_9_cents", 1000},
                                      {"gross_21_cents", "250"}}}));
    script("bank", bankEntries(2));
    script("supplierInvoices", openItems("supplier", "invoice_number", 2, "S"));
    script("customerInvoices", openItems("customer", "invoice_number", 3, "C"));
    script("supplierRefunds", openItems("supplier", "credit_number", 1, "SR"));
    script("customerRefunds", openItems("customer", "credit_number", 1, "CR"));
    script("pnl", Json{{"revenue", 1200000}, {"expenses", 450000}, {"profit", 750000}});
    script("vat", vat);
}

} // namespace rectest
