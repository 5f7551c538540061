// The sign-up's service calls: the chamber-of-commerce (KVK) register search
// and profile, and the registry check of a requested organisation. The
// register is the fixed list of kvk.json.
#include "json_fields.h"
#include "router.h"

#include <QRegularExpression>

namespace localservice {

namespace {

// Serves the register search and profile from the fixed list in State, and records a registration
// number on an organisation. search() filters the list with found(), which chooses between number
// and name matching, while profile() and registryCheck() share the exact lookup in business().
// Only registryCheck() changes anything, and it needs the OWNER role.
constexpr int kMaxHits = 10;

// Splits on everything that is not a Unicode letter or digit, so accented letters stay inside a
// word: "Café-Bar & Zn." gives "café", "bar" and "zn". found() uses it for both query and name,
// which keeps the two comparable.
QStringList words(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

bool digitsOnly(const QString& text) {
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    return digits.match(text).hasMatch();
}

// Like the real register: a number matches from its start, a name only by
// whole words ("bak" finds nothing, "bakker" does).
bool found(const Json& business, const QString& query) {
    // A query of digits is compared with numbers only, so "2000" does not find a business named
    // "Studio 2000", though "studio 2000" does.
    if (digitsOnly(query))
        return fromStd(fields::text(business, "kvkNumber")).startsWith(query);
    const QStringList wanted = words(query);
    const QStringList name = words(fromStd(fields::text(business, "name")));
    if (wanted.isEmpty())
        return false;
    for (const QString& w : wanted)
        if (!name.contains(w))
            return false;
    return true;
}

// Returns a pointer into the register, valid while that list is unchanged, or null when no entry
// has exactly this number.
const Json* business(State& state, const std::string& kvkNumber) {
    for (const Json& b : state.kvkRegister)
        if (fields::text(b, "kvkNumber") == kvkNumber)
            return &b;
    return nullptr;
}

httpkit::Response search(Call& call) {
    const QString query =
        call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    if (query.size() < 2)
        return error(400, "QUERY_TOO_SHORT");
    Json results = Json::array();
    for (const Json& b : call.state.kvkRegister) {
        // Checked before an entry is added, so at most ten hits are returned: the first ten in
        // register order, without any ranking.
        if (int(results.size()) >= kMaxHits)
            break;
        if (!found(b, query))
            continue;
        Json hit{{"name", fields::text(b, "name")}, {"kvkNumber", fields::text(b, "kvkNumber")}};
        // The place is left out of the hit when it is empty or missing, rather than sent as an
        // empty text.
        if (!fields::text(b, "place").empty())
            hit["place"] = fields::text(b, "place");
        results.push_back(hit);
    }
    return ok(Json{{"results", results}});
}

httpkit::Response profile(Call& call) {
    const Json* b = business(call.state, toStd(call.param("kvkNumber")));
    if (!b)
        return error(404, "KVK_NOT_FOUND");
    return ok(Json{{"kvkNumber", fields::text(*b, "kvkNumber")},
                   {"name", fields::text(*b, "name")},
                   {"legalForm", fields::text(*b, "legalForm")},
                   {"legalFormText", fields::text(*b, "legalFormText")},
                   {"supported", b->value("supported", true)}});
}

httpkit::Response registryCheck(Call& call) {
    call.requireRole({"OWNER"});
    Json& org = call.organization();
    const std::string number = call.text("kvkNumber");
    // The text is not trimmed, so a number with a space around it is refused. After this check it
    // holds exactly eight ASCII digits.
    if (number.size() != 8 || !digitsOnly(fromStd(number)))
        return error(400, "INVALID_KVK_NUMBER");
    // Stored whether or not the register knows the number; NOT_FOUND is an answer about the
    // register, not a refusal.
    org["kvk_number"] = number;
    return ok(Json{{"ok", true}, {"status", business(call.state, number) ? "MATCHED" : "NOT_FOUND"}});
}

} // namespace

void registerOnboardingRoutes(Router& router) {
    router.get("/kvk/search", search);
    router.get("/kvk/profile/{kvkNumber}", profile);
    router.post("/organizations/{orgId}/business-registry/check", registryCheck);
}

} // namespace localservice
