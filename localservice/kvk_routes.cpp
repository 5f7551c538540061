// The chamber of commerce register (KVK): search, a company's profile and the
// check of an organisation's registration number.
#include "kvk_area.h"
#include "router.h"

#include <QRegularExpression>

namespace localservice {

namespace {

// Answers register queries from the list of companies that seed() fills and the routes then only
// read. search() runs the list through matches(), while profile() and registryCheck() look up one
// company by its number. registryCheck() also writes: it stores the number on the organisation.
// Fields are read with value(), so a missing key gives the fallback, but a member of another type
// makes the call throw.
QString field(const Json& company, const char* key) {
    return fromStd(company.value(key, std::string()));
}

// Whole words, as the register searches: every word of the query must be a
// word of the name; a run of digits finds a registration number.
bool matches(const Json& company, const QString& query) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(query).hasMatch())
        return field(company, "kvkNumber").startsWith(query);
    // The ampersand counts as part of a word, so "B&B Zon" splits into "b&b" and "zon", and a
    // query for "b" alone does not find it. Name and query must be split by the same pattern, or
    // equal words would no longer compare equal.
    static const QRegularExpression separators(QStringLiteral("[^\\w&]+"));
    const QStringList words = field(company, "name").toLower().split(separators, Qt::SkipEmptyParts);
    const QStringList wanted = query.toLower().split(separators, Qt::SkipEmptyParts);
    // A query of punctuation only, such as "--", leaves no words. Without this check the loop
    // below would have nothing to reject and every company would match.
    if (wanted.isEmpty())
        return false;
    for (const QString& w : wanted)
        if (!words.contains(w))
            return false;
    return true;
}

httpkit::Response search(Call& call) {
    const QString query =
        call.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    Json results = Json::array();
    // A query shorter than two characters after trimming is no error here; it gets an empty result
    // list.
    if (query.size() >= 2)
        for (const Json& c : call.area<KvkArea>().companies())
            if (matches(c, query))
                results.push_back(Json{{"name", c.value("name", "")},
                                       {"kvkNumber", c.value("kvkNumber", "")},
                                       {"place", c.value("place", Json(nullptr))}});
    return ok(Json{{"results", results}});
}

httpkit::Response profile(Call& call) {
    const Json* c = call.area<KvkArea>().company(call.param("number"));
    if (!c)
        return error(404, "NOT_FOUND");
    return ok(Json{{"kvkNumber", c->value("kvkNumber", "")},
                   {"name", c->value("name", "")},
                   {"legalForm", c->value("legalForm", "OTHER")},
                   {"legalFormText", c->value("legalFormText", "")},
                   {"supported", c->value("supported", false)},
                   {"place", c->value("place", Json(nullptr))}});
}

httpkit::Response registryCheck(Call& call) {
    call.requireRole({"OWNER"});
    Json& org = call.organization();
    const QString number = fromStd(call.text("kvkNumber")).trimmed();
    if (!QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(number).hasMatch())
        return error(400, "INVALID_KVK_NUMBER");
    const Json* c = call.area<KvkArea>().company(number);
    // The number is stored once its form is right, before the outcome is reported, so a number
    // that the register does not hold is kept as well.
    org["kvk_number"] = toStd(number);
    return ok(Json{
        {"ok", true},
        {"found", c != nullptr},
        {"nameMatches",
         c && fromStd(c->value("name", "")).compare(fromStd(org.value("name", "")), Qt::CaseInsensitive) ==
                  0}});
}

} // namespace

bool KvkArea::seed(const QDir& dir, QString* error) {
    if (!readSeedFile(dir, "kvk.json", &companies_, error, Seed::Optional))
        return false;
    if (!companies_.is_array()) {
        *error = QStringLiteral("kvk.json must hold a list");
        return false;
    }
    return true;
}

// Returns a pointer into companies_, valid only as long as that list is not changed. If two
// entries share a number, the first one wins.
const Json* KvkArea::company(const QString& number) const {
    for (const Json& c : companies_)
        if (field(c, "kvkNumber") == number)
            return &c;
    return nullptr;
}

void KvkArea::addRoutes(Router& router) {
    router.get("/kvk/search", search);
    router.get("/kvk/profile/{number}", profile);
    router.post("/organizations/{orgId}/business-registry/check", registryCheck);
}

} // namespace localservice
