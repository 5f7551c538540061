// Demo data of the sign-up, the bookkeeping office and the account links:
// office users and their clients (office.json), the businesses the
// chamber-of-commerce search knows (kvk.json) and link tokens with fixed
// values (links.json), so that every road can be walked by hand.
#include "json_fields.h"
#include "state.h"

#include <QDir>
#include <QFile>

namespace localservice {

namespace {

using fields::text;

// 365 days are 31,536,000,000 ms, more than 32 bits can hold, so the LL suffix makes the whole
// product 64-bit.
constexpr std::int64_t kSeededLinkLifetimeMs = 365LL * 24 * 60 * 60 * 1000;

// Reads an optional seed file: true with `out` untouched when it is absent.
bool readOptional(const QString& path, Json* out, QString* error) {
    QFile file(path);
    // Absence counts as success, so the default the caller put in `out` stands in for the file. A
    // file that exists but cannot be opened is an error.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The last two arguments mean no callback and no exceptions: broken input comes back as a
    // discarded value, which the next check turns into an error text.
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded()) {
        *error = QStringLiteral("%1 is not valid JSON").arg(path);
        return false;
    }
    *out = std::move(parsed);
    return true;
}

} // namespace

// Stores the token with an absolute expiry, the current time plus `lifetimeMs`. A token that is
// stored already gets the new kind, user and expiry.
void State::addLinkToken(const std::string& token, const std::string& kind, std::int64_t userId,
                         std::int64_t lifetimeMs) {
    linkTokens_[token] = LinkToken{kind, userId, nowMs() + lifetimeMs};
}

// Loads the three files and then fills the state in an order that matters: users first, because
// members, memberships and links are looked up by email, and organisations before the memberships,
// invitations and links that name them by number. The first bad record stops the load with false
// and a message; records added before it stay.
bool State::loadAccountData(QString* error) {
    const QDir dir(options_.dataDir);
    Json office = Json::object(), kvk = Json::array(), links = Json::array();
    // The reads stop at the first failure, so `error` describes that file.
    if (!readOptional(dir.filePath(QStringLiteral("office.json")), &office, error) ||
        !readOptional(dir.filePath(QStringLiteral("kvk.json")), &kvk, error) ||
        !readOptional(dir.filePath(QStringLiteral("links.json")), &links, error))
        return false;
    if (!office.is_object() || !kvk.is_array() || !links.is_array()) {
        *error = QStringLiteral("office.json must hold an object, kvk.json and links.json a list");
        return false;
    }
    // Sets the message and gives false, so a check can end the load in one return statement.
    const auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };

    for (const Json& seed : office.value("users", Json::array())) {
        if (!seed.is_object() || text(seed, "email").empty() || text(seed, "password").empty())
            return fail(QStringLiteral("office.json: every user needs an email and a password"));
        // Catches an email that occurs twice in the file as well as one the state knew before.
        if (userByEmail(text(seed, "email")))
            return fail(
                QStringLiteral("office.json: user %1 exists already").arg(fromStd(text(seed, "email"))));
        // addUser creates the record and the fields below are written into it through the
        // reference. A seeded user counts as verified unless the file says otherwise.
        Json& user = addUser(text(seed, "email"), text(seed, "password"));
        user["phone"] = text(seed, "phone");
        user["emailVerified"] = seed.value("emailVerified", true);
        user["profile"] = seed.value("profile", Json::object());
    }

    for (Json org : office.value("organizations", Json::array())) {
        if (!org.is_object() || text(org, "name").empty())
            return fail(QStringLiteral("office.json: every organisation needs a name"));
        // The file does not choose the number: organisations are numbered in file order from the
        // counter. The "organization" values in memberships, invitations and links must match
        // these numbers.
        const std::int64_t id = nextOrgId_++;
        Json members = Json::array();
        for (const Json& m : org.value("members", Json::array())) {
            // The file names members by email; the stored record refers to them by user id.
            const Json* user = userByEmail(text(m, "email"));
            if (!user)
                return fail(QStringLiteral("office.json: unknown member %1").arg(fromStd(text(m, "email"))));
            members.push_back(Json{{"userId", fields::integer(*user, "id")}, {"role", text(m, "role")}});
        }
        // The client data is keyed by the organisation's number as text, so number 7 becomes "7".
        if (org.contains("office"))
            officeClients[std::to_string(id)] = org["office"];
        organizations_.push_back(Json{{"id", id},
                                      {"name", text(org, "name")},
                                      {"legal_form", text(org, "legal_form")},
                                      {"is_demo", false},
                                      {"activation_status", text(org, "activation_status")},
                                      {"kvk_number", org.value("kvk_number", Json(nullptr))},
                                      {"dpa", {{"version", "2026-01"}, {"accepted", true}}},
                                      {"members", members}});
    }

    // Adds a known user to an organisation that exists by now, such as one listed above.
    for (const Json& m : office.value("memberships", Json::array())) {
        Json* org = organization(fields::integer(m, "organization"));
        const Json* user = userByEmail(text(m, "email"));
        if (!org || !user)
            return fail(QStringLiteral("office.json: a membership names an unknown organisation or user"));
        addMember(*org, fields::integer(*user, "id"), text(m, "role"));
    }

    for (const Json& inv : office.value("invitations", Json::array())) {
        if (!organization(fields::integer(inv, "organization")))
            return fail(QStringLiteral("office.json: an invitation names an unknown organisation"));
        Json pending = inv;
        pending["token"] = randomHex(32); // never mailed: it only shows as pending
        invitations_.push_back(pending);
    }

    // A named copy, because both iterators must point into an object that lives as long as the
    // loop. An entry here replaces the "office" data stored above under the same key.
    const Json clients = office.value("clients", Json::object());
    for (auto it = clients.begin(); it != clients.end(); ++it)
        officeClients[it.key()] = it.value();

    kvkRegister = kvk;

    for (const Json& link : links) {
        const std::string kind = text(link, "kind");
        const std::string token = text(link, "token");
        const Json* user = userByEmail(text(link, "email"));
        // The token is checked on its length alone, and the email must belong to a known user even
        // for an invitation.
        if (token.size() != 64 || !user)
            return fail(QStringLiteral("links.json: every link needs a 64-digit token and a known email"));
        // Invitations go into their own list without a lifetime; the other two kinds become link
        // tokens that expire.
        if (kind == "invite") {
            if (!organization(fields::integer(link, "organization")))
                return fail(QStringLiteral("links.json: an invitation names an unknown organisation"));
            invitations_.push_back(Json{{"token", token},
                                        {"email", text(link, "email")},
                                        {"organization", fields::integer(link, "organization")},
                                        {"role", text(link, "role")}});
        } else if (kind == "reset-password" || kind == "verify-email") {
            addLinkToken(token, kind, fields::integer(*user, "id"), kSeededLinkLifetimeMs);
        } else {
            return fail(QStringLiteral("links.json: unknown kind %1").arg(fromStd(kind)));
        }
    }
    return true;
}

} // namespace localservice
