// The seed of the organisations area: the canned home figures
// (overviews.json) and the bookkeeping office's demo (office.json): office
// users and their clients with canned VAT states and tasks, extra
// memberships and pending invitations.
#include "json_fields.h"
#include "organizations_area.h"

namespace localservice {

// The key is the id as decimal text. An entry that is missing or not an object gives way to
// "default", and without that the result is null. The pointer leads into overviews_, so it holds
// only until that is replaced.
const Json* OrganizationsArea::overview(std::int64_t orgId) const {
    const auto it = overviews_.find(std::to_string(orgId));
    if (it != overviews_.end() && it->is_object())
        return &*it;
    const auto fallback = overviews_.find("default");
    return fallback != overviews_.end() && fallback->is_object() ? &*fallback : nullptr;
}

// Hands out a copy, so callers may change it without touching the stored figures.
Json OrganizationsArea::officeClient(std::int64_t orgId) const {
    return officeClients_.value(std::to_string(orgId), Json::object());
}

// The order matters: organisations look up their members among the users, and memberships and
// invitations look up organisations. The first bad entry ends the seed, and what was added before
// it stays.
bool OrganizationsArea::seed(const QDir& dir, QString* error) {
    using fields::text;
    State& state = this->state();
    // Office starts as an empty object, so if nothing is read into it, it passes the object check
    // below and the loops run zero times.
    Json overviews, office = Json::object();
    if (!readSeedFile(dir, "overviews.json", &overviews, error, Seed::Optional) ||
        !readSeedFile(dir, "office.json", &office, error, Seed::Optional))
        return false;
    // Anything but an object is passed over, so overviews_ remains an object.
    if (overviews.is_object())
        overviews_ = overviews;
    if (!office.is_object()) {
        *error = QStringLiteral("office.json must hold an object");
        return false;
    }

    const auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };

    for (const Json& seed : office.value("users", Json::array())) {
        if (!seed.is_object() || text(seed, "email").empty() || text(seed, "password").empty())
            return fail(QStringLiteral("office.json: every user needs an email and a password"));
        if (state.userByEmail(text(seed, "email")))
            return fail(
                QStringLiteral("office.json: user %1 exists already").arg(fromStd(text(seed, "email"))));
        // A reference to the user just added: the lines below fill in that record itself.
        Json& user = state.addUser(text(seed, "email"), text(seed, "password"));
        user["phone"] = text(seed, "phone");
        // A user without this key counts as verified.
        user["emailVerified"] = seed.value("emailVerified", true);
        user["profile"] = seed.value("profile", Json::object());
    }

    for (Json org : office.value("organizations", Json::array())) {
        if (!org.is_object() || text(org, "name").empty())
            return fail(QStringLiteral("office.json: every organisation needs a name"));
        Json members = Json::array();
        for (const Json& m : org.value("members", Json::array())) {
            // The file names members by email, while the organisation stores user ids, so each
            // member must be a known user by now.
            const Json* user = state.userByEmail(text(m, "email"));
            if (!user)
                return fail(QStringLiteral("office.json: unknown member %1").arg(fromStd(text(m, "email"))));
            members.push_back(Json{{"userId", fields::integer(*user, "id")}, {"role", text(m, "role")}});
        }
        const Json& added = state.addOrganization(Json{{"name", text(org, "name")},
                                                       {"legal_form", text(org, "legal_form")},
                                                       {"is_demo", false},
                                                       {"activation_status", text(org, "activation_status")},
                                                       {"kvk_number", org.value("kvk_number", Json(nullptr))},
                                                       {"dpa", {{"version", "2026-01"}, {"accepted", true}}},
                                                       {"members", members}});
        // Filed under the id that addOrganization gave, which the file can't know beforehand.
        if (org.contains("office"))
            officeClients_[std::to_string(fields::integer(added, "id"))] = org["office"];
    }

    // Here the organisation is named by its id, unlike the new ones above, which bring their own
    // members.
    for (const Json& m : office.value("memberships", Json::array())) {
        Json* org = state.organization(fields::integer(m, "organization"));
        const Json* user = state.userByEmail(text(m, "email"));
        if (!org || !user)
            return fail(QStringLiteral("office.json: a membership names an unknown organisation or user"));
        state.addMember(*org, fields::integer(*user, "id"), text(m, "role"));
    }

    for (const Json& inv : office.value("invitations", Json::array())) {
        if (!state.organization(fields::integer(inv, "organization")))
            return fail(QStringLiteral("office.json: an invitation names an unknown organisation"));
        // The entry is kept whole, with only a token added.
        Json pending = inv;
        pending["token"] = randomHex(32); // never mailed: it only shows as pending
        state.invitations().push_back(pending);
    }

    // A named copy, because begin() and end() must come from the same object. This block runs
    // last, so an entry here replaces the "office" figures stored above under the same id.
    const Json clients = office.value("clients", Json::object());
    for (auto it = clients.begin(); it != clients.end(); ++it)
        officeClients_[it.key()] = it.value();

    return true;
}

} // namespace localservice
