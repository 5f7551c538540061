// Organisations: the user's list, requesting a new one, the operator flag,
// the home screen's figures and the data-processing agreement.
#include "autopilot_area.h"
#include "bank_vat_area.h"
#include "books_data.h"
#include "organizations_area.h"
#include "router.h"

#include <QDate>

namespace localservice {

namespace {

// Handles requests for new organisations, the home screen's figures and the data-processing
// agreement, and registers the office routes along with its own. The home screen starts from a
// seeded overview or zeros, then replaces the money figures and counts with values computed from
// the books and the other areas. The agreement's state is stored on the organisation itself and
// always read through dpaOf(), which fills in defaults. All amounts are whole cents.
const char* const kLegalForms[] = {"EENMANSZAAK", "VOF", "MAATSCHAP", "CV", "OTHER"};
constexpr char kDpaVersion[] = "2026-01";

httpkit::Response requestOrganization(Call& call) {
    const std::string name = toStd(fromStd(call.text("name")).trimmed());
    const std::string legalForm = call.text("legalForm");
    // Counts UTF-16 units of the trimmed name, not bytes: "Né" takes three bytes in UTF-8 but is
    // two characters long and is refused.
    if (fromStd(name).size() < 3)
        return error(400, "INVALID_NAME");
    bool known = false;
    for (const char* form : kLegalForms)
        known = known || legalForm == form;
    if (!known)
        return error(400, "INVALID_LEGAL_FORM");
    const std::int64_t owner = call.session().userId;
    const Json& org = call.state.addOrganization(name, legalForm, owner);
    return ok(State::organizationRecord(org, "OWNER"));
}

httpkit::Response ownerOverview(Call& call) {
    const Json& org = call.organization();
    Json overview;
    // The seeded overview is copied, so the changes below touch only this answer and not the seed.
    // Seeded members that are not overwritten below reach the client as they are.
    if (const Json* seeded = call.area<OrganizationsArea>().overview(org.at("id").get<std::int64_t>()))
        overview = *seeded;
    else
        overview = Json{{"bankAndCashCents", 0},
                        {"bankCents", 0},
                        {"cashCents", 0},
                        {"knownDueCents", 0},
                        {"preTaxProfitYearCents", 0},
                        {"missing", {{"unreviewedDocuments", 0}, {"openBankLines", 0}}},
                        {"dueGroups", Json::array()}};
    // Money figures, the open bank lines and the documents still to check
    // come from the books, the bank review and My books themselves, so that
    // they all agree.
    if (org.value("legal_form", std::string()) != "PERSONAL_PILOT") {
        const books::Figures f = books::figures(books::booksOf(call.state, org.at("id").get<std::int64_t>()));
        const std::int64_t bankAndCash = f.bank + f.cash;
        // Negative balances count as zero, so a VAT refund to come does not make the other debts
        // look smaller.
        const std::int64_t vatOwed = std::max<std::int64_t>(0, f.vatOwed);
        const std::int64_t wages = std::max<std::int64_t>(0, f.wagesOwed);
        const std::int64_t payrollTax = std::max<std::int64_t>(0, f.payrollTaxOwed);
        const std::int64_t knownDue = vatOwed + wages + payrollTax + f.creditors;
        // The income tax reserve is 30% of this year's profit, as the
        // withdrawable sheet says.
        const std::int64_t taxReserve = std::max<std::int64_t>(0, f.profitYear) * 30 / 100;
        overview["bankCents"] = f.bank;
        overview["cashCents"] = f.cash;
        overview["bankAndCashCents"] = bankAndCash;
        overview["knownDueCents"] = knownDue;
        overview["preTaxProfitYearCents"] = f.profitYear;
        // With 10000 in bank and cash, 3000 known due and a profit of 10000, the reserve is 3000
        // and the net is 4000. The net is not clamped and turns negative when debts and reserve
        // exceed the money at hand.
        overview["withdrawable"] = Json{{"netCents", bankAndCash - knownDue - taxReserve},
                                        {"bankAndCashCents", bankAndCash},
                                        {"knownDueCents", knownDue},
                                        {"taxReserveCents", taxReserve}};
        // Builds n numbered placeholders, so a group's list has the right length without details
        // of the single items; 0 gives an empty list.
        const auto items = [](int n) {
            Json list = Json::array();
            for (int i = 1; i <= n; ++i)
                list.push_back(Json{{"n", i}});
            return list;
        };
        overview["dueGroups"] = Json::array(
            {Json{{"key", "VAT"}, {"items", items(vatOwed > 0 ? 1 : 0)}, {"cents", vatOwed}},
             Json{{"key", "WAGES"}, {"items", items(f.wagePayments)}, {"cents", wages}},
             Json{{"key", "PAYROLL_TAX"}, {"items", items(f.payrollTaxMonths)}, {"cents", payrollTax}},
             Json{{"key", "OPERATING_BILLS"},
                  {"items", items(f.creditors > 0 ? 1 : 0)},
                  {"cents", f.creditors}}});
        // Other seeded members of "missing" survive, as only two keys are set. The type check
        // matters because value() returns a stored null as it is, and only an absent key gives the
        // fallback.
        Json missing = overview.value("missing", Json::object());
        if (!missing.is_object())
            missing = Json::object();
        missing["openBankLines"] = call.area<BankVatArea>().openLines(call);
        // The documents still to check are My books' own count.
        missing["unreviewedDocuments"] =
            call.area<AutopilotArea>().documentsToReview(org.at("id").get<std::int64_t>());
        overview["missing"] = missing;
    }
    // The figures are always "as of today".
    Json answer{{"asOf", QDate::currentDate().toString(Qt::ISODate).toStdString()}};
    // A seeded "asOf" is skipped, since copying it would overwrite today's date set just above.
    for (auto it = overview.begin(); it != overview.end(); ++it)
        if (it.key() != "asOf")
            answer[it.key()] = it.value();
    return ok(answer);
}

// With nothing stored, the version is kDpaVersion, and the agreement counts as accepted exactly
// when the organisation is ACTIVE, with no time of acceptance. Stored values take precedence one
// by one.
Json dpaOf(const Json& org) {
    const Json dpa = org.value("dpa", Json::object());
    return Json{{"version", dpa.value("version", std::string(kDpaVersion))},
                {"accepted", dpa.value("accepted", org.value("activation_status", "") == "ACTIVE")},
                {"acceptedAt", dpa.value("acceptedAt", Json(nullptr))}};
}

httpkit::Response acceptDpa(Call& call) {
    call.requireRole({"OWNER"});
    Json& org = call.organization();
    if (!call.flag("confirm"))
        return error(400, "CONFIRM_REQUIRED");
    const Json current = dpaOf(org);
    // The client must name the version that dpaOf() reports, so consent given to another text is
    // refused with 409.
    if (call.text("version") != current.at("version").get<std::string>())
        return error(409, "VERSION_MISMATCH");
    // Replaces the whole stored record, so accepting again moves acceptedAt to the new moment. The
    // version comes from the copy in current, not from the request.
    org["dpa"] = Json{{"version", current.at("version")}, {"accepted", true}, {"acceptedAt", isoNow()}};
    return ok(Json{{"dpa", dpaOf(org)}});
}

} // namespace

void OrganizationsArea::addRoutes(Router& router) {
    router.get("/organizations",
               [](Call& call) { return ok(call.state.organizationsOf(call.session().userId)); });
    router.post("/organizations/request", requestOrganization);

    router.get("/organizations/{orgId}/owner-overview", ownerOverview);
    router.get("/organizations/{orgId}/agreements", [](Call& call) {
        return ok(Json{{"dpa", dpaOf(call.organization())}});
    });
    router.post("/organizations/{orgId}/agreements/dpa/accept", acceptDpa);
    addOfficeRoutes(router);
}

} // namespace localservice
