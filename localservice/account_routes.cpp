#include "account_area.h"

#include "books_data.h"
#include "json_fields.h"
#include "kvk_area.h"
#include "router.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QDate>
#include <QRegularExpression>
#include <QUrlQuery>

namespace localservice {

namespace {

using fields::text;

// The organisation's partners when it is a partnership: the first two carry
// the ids that the bank booking's suggestions name.
Json seedPartners(const std::string& legalForm) {
    // Other legal forms start with an empty list, not null, so the loops over "partners" need no
    // special case.
    if (legalForm != "VOF" && legalForm != "MAATSCHAP" && legalForm != "CV")
        return Json::array();
    // The two shares add up to 10000 basis points, so a fresh partnership is complete and its
    // overview shows amounts at once.
    return Json::array(
        {Json{{"id", "p-1"},
              {"full_name", "Sanne de Zon"},
              {"share_bp", 5000},
              {"iban", "NL91ABNA0417164300"},
              {"drawingsCents", 1250000}},
         Json{{"id", "p-2"}, {"full_name", "Joost de Zon"}, {"share_bp", 5000}, {"drawingsCents", 980000}}});
}

// What the overview computes: each partner's part of the profit and balance,
// once the shares add up to 100%. The profit is the books' own, the one the
// home screen shows.
Json partnersOverview(const Json& data, const books::Books& b) {
    // Shares are whole basis points, so the sum is exact and can be compared with 10000 without a
    // tolerance.
    std::int64_t total = 0;
    for (const Json& p : data.at("partners"))
        total += p.value("share_bp", std::int64_t(0));
    const bool complete = total == 10000 && !data.at("partners").empty();
    const std::int64_t profit = books::figures(b).profitYear;
    Json partners = Json::array();
    // Each partner is copied, so the computed fields go into the answer and not into the stored
    // record. While the shares are incomplete both fields are left out, not set to zero.
    for (Json p : data.at("partners")) {
        if (complete) {
            // Multiplying before dividing keeps the precision; the division then drops any
            // fraction of a cent. A profit of 1234567 at 5000 points gives 617283.
            const std::int64_t part = profit * p.value("share_bp", std::int64_t(0)) / 10000;
            p["profitShareCents"] = part;
            // This goes below zero when a partner has drawn more than the share: 617283 - 980000 =
            // -362717.
            p["leftCents"] = part - p.value("drawingsCents", std::int64_t(0));
        }
        partners.push_back(std::move(p));
    }
    return Json{{"partners", partners},
                {"sharesComplete", complete},
                {"profitYearCents", std::to_string(profit)},
                {"year", b.today.year()}};
}

// "33,5" or "25" as basis points; nothing for anything else.
std::optional<std::int64_t> sharePoints(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    static const QRegularExpression shape(QStringLiteral("^\\d{1,3}(\\.\\d{1,2})?$"));
    const QString t = QString::fromStdString(text);
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    // Rounded, not truncated: 0.29 * 100 comes out just under 29 in floating point and would
    // otherwise become 28. "33,5" gives 3350.
    const std::int64_t bp = std::llround(t.toDouble() * 100);
    // The pattern lets three digits through, so the upper bound is tested here: "100" gives 10000
    // and passes, "100,01" gives 10001 and does not.
    if (bp > 10000)
        return std::nullopt;
    return bp;
}

// Tests the shape of a Dutch IBAN, ignoring spaces and case; the check digits are not computed.
// The caller stores the text as it was typed, not the form tested here.
bool validIban(const std::string& iban) {
    static const QRegularExpression shape(QStringLiteral("^NL\\d{2}[A-Z]{4}\\d{10}$"));
    return shape.match(QString::fromStdString(iban).remove(QLatin1Char(' ')).toUpper()).hasMatch();
}

// Creates a partner when `id` is null and otherwise changes the one with that id. All checks come
// before the first write, so a refused request leaves the list as it was. A change replaces name,
// IBAN and share together: an IBAN left out becomes null and a share left out becomes 0, while the
// drawings stay.
httpkit::Response savePartner(Call& call, const std::string* id) {
    call.requireRole({"OWNER"});
    Json& data = call.area<AccountArea>().of(call.state, call.idParam("orgId"));
    const std::string name = text(call.body(), "fullName");
    const std::string iban = text(call.body(), "iban");
    const auto bp = sharePoints(text(call.body(), "sharePercent"));
    if (name.empty())
        return error(400, "NAME_REQUIRED");
    if (!iban.empty() && !validIban(iban))
        return error(400, "INVALID_IBAN");
    // sharePoints gives nothing both for an empty text and for a malformed one; only the malformed
    // one is an error.
    if (!bp && !text(call.body(), "sharePercent").empty())
        return error(400, "INVALID_SHARE");
    Json& partners = data["partners"];
    // Names are unique within the organisation, compared exactly. The partner being changed is
    // passed over, so saving it again under its own name is no conflict.
    for (const Json& p : partners)
        if (text(p, "full_name") == name && (!id || text(p, "id") != *id))
            return error(409, "PARTNER_EXISTS");
    Json* target = nullptr;
    if (id) {
        for (Json& p : partners)
            if (text(p, "id") == *id)
                target = &p;
        if (!target)
            return error(404, "NOT_FOUND");
    } else {
        // The counter starts at 100 and is raised before use, so the first new id is "p-101",
        // clear of the seeded "p-1" and "p-2". It is shared by all organisations.
        partners.push_back(Json{{"id", "p-" + std::to_string(call.area<AccountArea>().nextPartnerId())},
                                {"drawingsCents", 0}});
        // Taken after push_back, which may move the elements and would leave an earlier pointer
        // dangling.
        target = &partners.back();
    }
    (*target)["full_name"] = name;
    (*target)["iban"] = iban.empty() ? Json(nullptr) : Json(iban);
    (*target)["share_bp"] = bp.value_or(0);
    // The total of the shares is not tested here, since partners are saved one at a time;
    // partnersOverview reports whether they add up.
    return ok(*target);
}

// The demo set of the address look-up: a few real-looking Dutch addresses.
struct Address {
    const char* postcode;
    int number;
    // Letter and addition are empty strings when absent, not null: the code below reads their
    // first character to find out.
    const char* letter;
    const char* addition;
    const char* display;
};
// Each display text ends in postcode, space and town. seededBusinessAddress and businessPlace find
// the town by that form, so new entries must keep it.
const Address kAddresses[] = {
    {"1012AB", 12, "", "", "Damstraat 12, 1012AB Amsterdam"},
    {"1012AB", 12, "A", "", "Damstraat 12A, 1012AB Amsterdam"},
    {"1012AB", 14, "", "1", "Damstraat 14-1, 1012AB Amsterdam"},
    {"1012AB", 14, "", "2", "Damstraat 14-2, 1012AB Amsterdam"},
    {"3511LX", 5, "", "", "Oudegracht 5, 3511LX Utrecht"},
    {"2011KL", 30, "", "", "Grote Markt 30, 2011KL Haarlem"},
    {"8011VA", 7, "B", "", "Diezerstraat 7B, 8011VA Zwolle"},
    // Answered late (see kSlowAddressMs): for trying an answer that a newer
    // look-up has overtaken.
    {"9999ZZ", 1, "", "", "Traagweg 1, 9999ZZ Laatdorp"},
};
constexpr int kSlowAddressMs = 3000;
const QString kSlowPostcode = QStringLiteral("9999ZZ");

Json addressDoc(const Address& a, bool withParts) {
    Json doc{{"weergavenaam", a.display}};
    if (withParts) {
        // A part that is absent is left out of the document instead of being sent as an empty
        // text.
        if (*a.letter)
            doc["huisletter"] = a.letter;
        if (*a.addition)
            doc["huisnummertoevoeging"] = a.addition;
    }
    return doc;
}

// One postcode and number can give several documents: 1012AB with 12 finds both 12 and 12A. A
// query of another form gets a normal answer with numFound 0, not an error.
httpkit::Response addressFree(Call& call) {
    // q = "postcode:1012AB and huisnummer:12"
    const QString q = call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    static const QRegularExpression shape(QStringLiteral("^postcode:(\\w+) and huisnummer:(\\d+)$"));
    const auto m = shape.match(q);
    Json docs = Json::array();
    if (m.hasMatch())
        for (const Address& a : kAddresses)
            if (m.captured(1) == QLatin1String(a.postcode) && m.captured(2).toInt() == a.number)
                docs.push_back(addressDoc(a, true));
    // The delay depends on the postcode alone, so a number that finds nothing there is answered
    // late too.
    if (m.hasMatch() && m.captured(1) == kSlowPostcode)
        call.replyDelayMs = kSlowAddressMs;
    return ok(Json{{"response", {{"numFound", docs.size()}, {"docs", docs}}}});
}

// Finds the typed text anywhere in the display text, whatever its case, and stops at six results.
// An empty query is contained in every text and so gives the first six addresses.
httpkit::Response addressSuggest(Call& call) {
    const QString q = call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    Json docs = Json::array();
    for (const Address& a : kAddresses)
        if (docs.size() < 6 && QString::fromUtf8(a.display).contains(q, Qt::CaseInsensitive))
            docs.push_back(addressDoc(a, false));
    return ok(Json{{"response", {{"numFound", docs.size()}, {"docs", docs}}}});
}

} // namespace

namespace {

// Where a demo business is: an address of the look-up's set in the town the
// register names for it; none when the set has no address there.
Json seededBusinessAddress(State& state, const Json* org) {
    // Without an organisation or a registered number there is no town to look for, and the address
    // starts as JSON null.
    if (!org || !org->value("kvk_number", Json(nullptr)).is_string())
        return nullptr;
    const Json* company = state.area<KvkArea>().company(QString::fromStdString(text(*org, "kvk_number")));
    const std::string place = company ? text(*company, "place") : std::string();
    if (place.empty())
        return nullptr;
    for (const Address& a : kAddresses) {
        const std::string display = a.display;
        // Compares the end of the text with a space and the town. For "Oudegracht 5, 3511LX
        // Utrecht", 28 characters, the comparison starts at 28 - 7 - 1 = 20, the space. The space
        // keeps "dorp" from matching "Laatdorp", and the length test keeps the subtraction from
        // wrapping around. Entries with a letter or addition are passed over, so Zwolle, which has
        // only 7B, yields null.
        if (!*a.letter && !*a.addition && display.size() > place.size() &&
            display.compare(display.size() - place.size() - 1, std::string::npos, " " + place) == 0)
            return display;
    }
    return nullptr;
}

} // namespace

Json& AccountArea::of(State& state, std::int64_t orgId) {
    auto it = data_.find(orgId);
    if (it != data_.end())
        return it->second;
    // An unknown organisation still gets a record, with an empty name, null details and no
    // partners.
    const Json* org = state.organization(orgId);
    const std::string legalForm = org ? text(*org, "legal_form") : std::string();
    // Name, number and legal form are copied once. Later changes to the organisation do not reach
    // a record that already exists.
    Json d{{"business",
            {{"name", org ? text(*org, "name") : std::string()},
             {"address", seededBusinessAddress(state, org)},
             {"kvkNumber", org && org->value("kvk_number", Json(nullptr)).is_string()
                               ? Json(text(*org, "kvk_number"))
                               : Json(nullptr)},
             {"legalForm", legalForm.empty() ? Json(nullptr) : Json(legalForm)}}},
           {"partners", seedPartners(legalForm)},
           {"onboarding", {{"path", nullptr}, {"businessStage", nullptr}, {"cutoverDate", nullptr}}}};
    // Adding to a std::map leaves its other elements in place, so references returned earlier stay
    // valid when another organisation is added.
    return data_.emplace(orgId, std::move(d)).first->second;
}

Json AccountArea::businessAddress(State& state, std::int64_t orgId) {
    const Json& address = of(state, orgId).at("business").value("address", Json(nullptr));
    // An empty text counts as unknown, so callers have just null to test for.
    return address.is_string() && !address.get<std::string>().empty() ? address : Json(nullptr);
}

// Goes through of(), so the record is seeded first if need be and the new address then replaces
// the seeded one.
void AccountArea::setBusinessAddress(State& state, std::int64_t orgId, const std::string& address) {
    of(state, orgId)["business"]["address"] = address;
}

std::string AccountArea::businessPlace(State& state, std::int64_t orgId) {
    // "Oudegracht 5, 3511LX Utrecht": the town follows the postcode.
    const Json address = businessAddress(state, orgId);
    if (!address.is_string())
        return {};
    // The space inside the postcode is optional: "3511LX Utrecht" and "3511 LX Utrecht" both give
    // "Utrecht". The capture runs to the end, which keeps towns of several words whole. An address
    // without such a postcode gives an empty place.
    static const QRegularExpression town(QStringLiteral("[0-9]{4} ?[A-Z]{2} +(.+)$"));
    const QRegularExpressionMatch m = town.match(QString::fromStdString(address.get<std::string>()));
    return m.hasMatch() ? m.captured(1).trimmed().toStdString() : std::string();
}

void AccountArea::addRoutes(Router& router) {
    // ---- business details ------------------------------------------------
    router.get("/organizations/{orgId}/business-profile", [](Call& call) {
        const std::string role = call.role();
        // A copy, unlike the reference taken in the POST below: the two edit flags depend on who
        // asks and must not end up in the shared record.
        Json business = call.area<AccountArea>().of(call.state, call.idParam("orgId")).at("business");
        business["canEdit"] = role == "OWNER";
        // The name and number follow the registry once it has been checked.
        business["canEditIdentity"] = role == "OWNER" && !business.value("kvkVerified", false);
        return ok(business);
    });
    router.post("/organizations/{orgId}/business-profile", [](Call& call) {
        call.requireRole({"OWNER"});
        Json& business = call.area<AccountArea>().of(call.state, call.idParam("orgId"))["business"];
        const Json& body = call.body();
        // A field missing from the body keeps its value; one that is present but empty is refused.
        if (body.contains("name")) {
            if (text(body, "name").empty())
                return error(400, "INVALID_FIELD");
            business["name"] = text(body, "name");
        }
        if (body.contains("address")) {
            if (text(body, "address").empty())
                return error(400, "INVALID_FIELD");
            business["address"] = text(body, "address");
        }
        return ok(business);
    });
    router.post("/organizations/{orgId}/business-registry/check", [](Call& call) {
        call.requireRole({"OWNER"});
        const std::string number = text(call.body(), "kvkNumber");
        // Exactly eight digits, kept as text so that leading zeros survive.
        static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
        if (!eight.match(QString::fromStdString(number)).hasMatch())
            return error(400, "INVALID_KVK");
        Json& business = call.area<AccountArea>().of(call.state, call.idParam("orgId"))["business"];
        business["kvkNumber"] = number;
        return ok(Json{{"status", "PENDING"}, {"kvkNumber", number}});
    });

    // ---- e-mail change: the new address holds only once its link is used --
    router.post("/auth/email/change", [](Call& call) {
        const std::string address = text(call.body(), "email");
        if (address.find('@') == std::string::npos)
            return error(400, "INVALID_EMAIL");
        if (call.state.userByEmail(address))
            return error(409, "EMAIL_TAKEN");
        Json& user = call.user();
        // Only the pending address is recorded here; the user's current one is left alone.
        user["pendingEmail"] = address;
        // The last argument is 24 hours in milliseconds, 86400000.
        const std::string token =
            call.state.createLinkToken("verify-email", user.value("id", std::int64_t(0)), 24LL * 3600 * 1000);
        // The mail goes to the new address, so using the link shows that its owner can read mail
        // there.
        call.state.sendMail(address, "change-email", "kwantel://verify-email#token=" + token);
        return ok(Json{{"ok", true}, {"pendingEmail", address}});
    });

    // ---- partners --------------------------------------------------------
    router.get("/organizations/{orgId}/partners", [](Call& call) {
        call.organization();
        const std::int64_t orgId = call.idParam("orgId");
        return ok(partnersOverview(call.area<AccountArea>().of(call.state, orgId),
                                   books::booksOf(call.state, orgId)));
    });
    router.post("/organizations/{orgId}/partners", [](Call& call) { return savePartner(call, nullptr); });
    router.add("PUT", "/organizations/{orgId}/partners/{partnerId}", [](Call& call) {
        const std::string id = call.param("partnerId").toStdString();
        return savePartner(call, &id);
    });

    // ---- handover: path and first day ------------------------------------
    router.get("/organizations/{orgId}/onboarding", [](Call& call) {
        call.organization();
        return ok(Json{
            {"profile", call.area<AccountArea>().of(call.state, call.idParam("orgId")).at("onboarding")}});
    });
    router.post("/organizations/{orgId}/onboarding/choose", [](Call& call) {
        call.requireRole({"OWNER"});
        const std::string path = text(call.body(), "path");
        const std::string stage = text(call.body(), "businessStage");
        if (path != "PRIOR_ACCOUNTANT" && path != "NO_PRIOR_ACCOUNTANT")
            return error(400, "INVALID_PATH");
        // The stage is required only when there was no prior accountant.
        if (path == "NO_PRIOR_ACCOUNTANT" && stage != "EXISTING" && stage != "NEW")
            return error(400, "INVALID_STAGE");
        Json& onboarding = call.area<AccountArea>().of(call.state, call.idParam("orgId"))["onboarding"];
        onboarding["path"] = path;
        // Choosing again without a stage clears the one stored before; the first day is not
        // touched.
        onboarding["businessStage"] = stage.empty() ? Json(nullptr) : Json(stage);
        return ok(Json{{"profile", onboarding}});
    });
    router.add("PUT", "/organizations/{orgId}/onboarding/cutover-date", [](Call& call) {
        call.requireRole({"OWNER"});
        const std::string date = text(call.body(), "cutoverDate");
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        // The pattern fixes the digits and dashes, QDate the calendar: 2025-02-30 has the right
        // shape but is no valid day.
        if (!day.match(QString::fromStdString(date)).hasMatch() ||
            !QDate::fromString(QString::fromStdString(date), Qt::ISODate).isValid())
            return error(400, "INVALID_DATE");
        Json& onboarding = call.area<AccountArea>().of(call.state, call.idParam("orgId"))["onboarding"];
        onboarding["cutoverDate"] = date;
        return ok(Json{{"cutoverDate", date}});
    });

    // ---- the public address look-up (outside the service's own paths) ----
    router.page("/bzk/locatieserver/search/v3_1/free", addressFree);
    router.page("/bzk/locatieserver/search/v3_1/suggest", addressSuggest);
}

} // namespace localservice
