/*
 * Holds the service's data in memory: users, organisations and invitations as JSON arrays, and
 * sessions, challenges, link tokens and sign-in failures in maps. load must run first. It reads
 * users before organisations, because members are matched by address, and lets the areas seed
 * themselves last. It also fills in missing parts of user records, which later methods read
 * without checking. Lookups return pointers into the arrays, and adding a user or an organisation
 * can move the elements, so such a pointer must not be kept across an addition. Challenges, link
 * tokens and failures carry times that are checked when they are used, not by a timer.
 */
#include "state.h"

#include "areas.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>

namespace localservice {

namespace {

// Failures older than this no longer count; lockedOut drops them when it is asked about the
// address.
constexpr std::int64_t kLockoutWindowMs = 5 * 60 * 1000;
// The tenth failure within the window is still answered as a failure; from then on lockedOut is
// true.
constexpr std::size_t kLockoutFailures = 10;
constexpr std::int64_t kChallengeLifetimeMs = 5 * 60 * 1000;

// Works byte by byte. The cast to unsigned char matters, since tolower is undefined for negative
// values, which bytes of UTF-8 text can have as plain char.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Brings phone numbers to one form so that spelling does not matter: "06 12345001" becomes
// 0612345001 and then 31612345001, the same as "+31 6 12345001".
std::string digits(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9')
            out += c;
    // A Dutch mobile number may be typed as 06... or +316...
    if (out.size() == 10 && out.rfind("06", 0) == 0)
        out = "316" + out.substr(2);
    return out;
}

// Reads leniently: a missing key, a value of another type or a non-object gives the fallback. The
// default of 0 therefore doubles as "no id", which is why load demands ids above 0.
std::int64_t intOf(const Json& object, const char* key, std::int64_t fallback = 0) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

// A missing key and a value that is not text both read as empty, so callers need only test for
// empty.
std::string textOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a real JSON true counts; the text "true" or the number 1 reads as false.
bool flagOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

bool readSeedFile(const QDir& dataDir, const char* name, Json* out, QString* error, Seed kind) {
    const QString path = dataDir.filePath(QString::fromUtf8(name));
    QFile file(path);
    // Only absence is forgiven. An optional file that exists but cannot be opened or parsed still
    // fails below.
    if (kind == Seed::Optional && !file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Checks syntax only; whether the file holds an object or a list is for the caller to test.
    try {
        *out = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::parse_error& e) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QByteArray dumpJson(const Json& value) {
    // The indent of -1 gives one compact line. With the default error handler dump would throw on
    // invalid UTF-8 instead of answering.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The count is in bytes, so the text is twice as long: 24 gives 48 digits.
std::string randomHex(int bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::size_t(bytes) * 2);
    for (int i = 0; i < bytes; ++i) {
        // Keeps one byte of each 32-bit number and splits it in two: 0xab yields 'a' and then 'b'.
        const quint32 b = QRandomGenerator::system()->generate() & 0xff;
        out += hex[b >> 4];
        out += hex[b & 0xf];
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // Compare digests so that neither the length nor the first difference
    // shows in the time taken.
    const QByteArray da =
        QCryptographicHash::hash(QByteArray(a.data(), qsizetype(a.size())), QCryptographicHash::Sha256);
    const QByteArray db =
        QCryptographicHash::hash(QByteArray(b.data(), qsizetype(b.size())), QCryptographicHash::Sha256);
    unsigned char diff = 0;
    // Differences are gathered with OR over the whole digest, without an early exit.
    for (qsizetype i = 0; i < da.size(); ++i)
        diff |= static_cast<unsigned char>(da[i] ^ db[i]);
    return diff == 0 && a.size() == b.size();
}

std::int64_t nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Whole seconds in UTC, so 0 gives 1970-01-01T00:00:00Z and milliseconds are dropped.
std::string isoFromMs(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::string isoNow() {
    return isoFromMs(nowMs());
}

// makeAreas receives this object while it is still being built. Members are initialised in the
// order the class declares them, so a field declared after areas_ would not exist yet at this
// point.
State::State(Options options) : options_(std::move(options)), areas_(makeAreas(*this)) {}

State::~State() = default;

// Stops at the first problem and rolls nothing back, so after false the object may be partly
// filled and should be discarded.
bool State::load(QString* error) {
    const QDir dir(options_.dataDir);
    Json users, orgs;
    if (!readSeedFile(dir, "config.json", &config, error) ||
        !readSeedFile(dir, "users.json", &users, error) ||
        !readSeedFile(dir, "organizations.json", &orgs, error))
        return false;
    if (!config.is_object() || !users.is_array() || !orgs.is_object()) {
        *error = QStringLiteral(
            "config.json must hold an object, users.json a list, organizations.json an object");
        return false;
    }
    users_ = users;
    for (Json& user : users_) {
        if (!user.is_object() || intOf(user, "id") <= 0 || textOf(user, "email").empty() ||
            textOf(user, "password").empty()) {
            *error = QStringLiteral("users.json: every user needs an id, an email and a password");
            return false;
        }
        // Keeps new ids above the seeded ones: a seeded id 1200 moves the counter to 1201, while
        // id 7 leaves it at 1000.
        nextUserId_ = std::max(nextUserId_, intOf(user, "id") + 1);
        // These defaults let profileAnswer use at() on passkeys, mfa and profile, which would
        // throw if a key were missing.
        if (!user.contains("passkeys") || !user["passkeys"].is_array())
            user["passkeys"] = Json::array();
        if (!user.contains("mfa") || !user["mfa"].is_object())
            user["mfa"] = Json{{"enabled", false}, {"recoveryCodes", Json::array()}};
        if (!user.contains("profile") || !user["profile"].is_object())
            user["profile"] = Json::object();
    }

    organizations_ = orgs.value("organizations", Json::array());
    for (Json& org : organizations_) {
        if (!org.is_object() || intOf(org, "id") <= 0) {
            *error = QStringLiteral("organizations.json: every organisation needs an id");
            return false;
        }
        nextOrgId_ = std::max(nextOrgId_, intOf(org, "id") + 1);
        // Members are seeded by e-mail address for readability; kept by id.
        Json members = Json::array();
        // An address that matches no user fails the whole load, so a typing error in the seed
        // shows at start.
        for (const Json& m : org.value("members", Json::array())) {
            Json* user = userByEmail(textOf(m, "email"));
            if (!user) {
                *error =
                    QStringLiteral("organizations.json: unknown member %1").arg(fromStd(textOf(m, "email")));
                return false;
            }
            members.push_back(Json{{"userId", intOf(*user, "id")}, {"role", textOf(m, "role")}});
        }
        org["members"] = members;
    }
    invitations_ = orgs.value("invitations", Json::array());

    // By now users, organisations and invitations are in place for an area that looks them up.
    for (const auto& area : areas_)
        if (!area->seed(dir, error))
            return false;
    return true;
}

// ---- users -----------------------------------------------------------------

Json* State::userById(std::int64_t id) {
    for (Json& u : users_)
        if (intOf(u, "id") == id)
            return &u;
    return nullptr;
}

Json* State::userByEmail(const std::string& email) {
    const std::string want = lower(email);
    // An empty address matches nobody, even a record whose own address reads as empty.
    if (want.empty())
        return nullptr;
    for (Json& u : users_)
        if (lower(textOf(u, "email")) == want)
            return &u;
    return nullptr;
}

Json* State::userByIdentifier(const std::string& identifier) {
    if (identifier.find('@') != std::string::npos)
        return userByEmail(identifier);
    const std::string want = digits(identifier);
    // New users have an empty phone. Without a minimum length, an identifier without digits would
    // become empty too and match the first of them.
    if (want.size() < 6)
        return nullptr;
    for (Json& u : users_)
        if (digits(textOf(u, "phone")) == want)
            return &u;
    return nullptr;
}

// Builds the same shape that load guarantees for seeded users. It does not look for an existing
// account with the address, so the caller has to do that first.
Json& State::addUser(const std::string& email, const std::string& password) {
    users_.push_back(Json{{"id", nextUserId_++},
                          {"email", email},
                          {"phone", ""},
                          {"password", password},
                          {"emailVerified", false},
                          {"admin", false},
                          {"securityRequired", false},
                          {"mfa", {{"enabled", false}, {"recoveryCodes", Json::array()}}},
                          {"passkeys", Json::array()},
                          {"profile", {{"completed", false}}}});
    return users_.back();
}

bool State::passwordMatches(const Json& user, const std::string& password) const {
    return constantTimeEquals(textOf(user, "password"), password);
}

// Either an enabled second step or one passkey is enough. Missing keys count as absent here rather
// than throwing.
bool State::isStrong(const Json& user) {
    const auto mfa = user.find("mfa");
    const bool totp = mfa != user.end() && mfa->is_object() && flagOf(*mfa, "enabled");
    const auto passkeys = user.find("passkeys");
    return totp || (passkeys != user.end() && passkeys->is_array() && !passkeys->empty());
}

Json State::profileAnswer(const Json& user) const {
    const bool strong = isStrong(user);
    Json profile = Json::object();
    const Json& p = user.at("profile");
    // Fields not filled in yet are sent as null, so the answer has the same keys for every user.
    for (const char* key :
         {"firstName", "lastName", "phone", "homeAddress", "userKind", "officeName", "officeKvk"})
        profile[key] = p.contains(key) ? p.at(key) : Json(nullptr);
    profile["completed"] = flagOf(p, "completed");
    return Json{{"id", intOf(user, "id")},
                {"email", textOf(user, "email")},
                {"emailVerified", flagOf(user, "emailVerified")},
                {"security",
                 {{"strong", strong},
                  {"recommended", !strong},
                  {"required", flagOf(user, "securityRequired")},
                  {"passkeys", user.at("passkeys").size()},
                  {"totp", flagOf(user.at("mfa"), "enabled")}}},
                {"profile", profile}};
}

// Drops old failures before counting. Addresses are lower-cased, so changing the case does not
// start a new count, and a failure exactly five minutes old still counts.
bool State::lockedOut(const std::string& email) {
    auto& times = failures_[lower(email)];
    const std::int64_t now = nowMs();
    std::erase_if(times, [now](std::int64_t t) { return now - t > kLockoutWindowMs; });
    return times.size() >= kLockoutFailures;
}

void State::noteFailure(const std::string& email) {
    failures_[lower(email)].push_back(nowMs());
}

void State::clearFailures(const std::string& email) {
    failures_.erase(lower(email));
}

// ---- sessions ----------------------------------------------------------------

const Session& State::createSession(std::int64_t userId) {
    Session s{userId, randomHex(24), randomHex(24)};
    cookies_[s.cookie] = s.token;
    return sessions_[s.token] = s;
}

const Session* State::sessionByToken(const std::string& token) const {
    const auto it = sessions_.find(token);
    return it == sessions_.end() ? nullptr : &it->second;
}

const Session* State::sessionByCookie(const std::string& cookie) const {
    const auto it = cookies_.find(cookie);
    return it == cookies_.end() ? nullptr : sessionByToken(it->second);
}

void State::endSession(const std::string& token) {
    const auto it = sessions_.find(token);
    if (it == sessions_.end())
        return;
    // The cookie entry goes first, because its key is read from the session that the next line
    // destroys.
    cookies_.erase(it->second.cookie);
    sessions_.erase(it);
}

void State::endSessionsOf(std::int64_t userId) {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.userId == userId) {
            cookies_.erase(it->second.cookie);
            // erase returns the next entry; advancing the old iterator after the erase would be
            // undefined.
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
}

std::string State::createChallenge(std::int64_t userId) {
    const std::string id = randomHex(16);
    challenges_[id] = Challenge{userId, nowMs() + kChallengeLifetimeMs, 0};
    return id;
}

Challenge* State::challenge(const std::string& id) {
    const auto it = challenges_.find(id);
    if (it == challenges_.end())
        return nullptr;
    // An expired challenge is removed on lookup and looks to the caller like one that never
    // existed.
    if (it->second.expiresMs < nowMs()) {
        challenges_.erase(it);
        return nullptr;
    }
    return &it->second;
}

void State::dropChallenge(const std::string& id) {
    challenges_.erase(id);
}

// Codes are compared exactly as passed in, so any trimming has to happen before this call.
bool State::acceptSecondStep(Json& user, const std::string& code) {
    if (constantTimeEquals(code, kTestCode))
        return true;
    Json& codes = user["mfa"]["recoveryCodes"];
    if (!codes.is_array())
        return false;
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        if (it->is_string() && constantTimeEquals(it->get<std::string>(), code)) {
            // Using a code removes it from the user's record. The erase invalidates the iterator,
            // so the method returns at once.
            codes.erase(it);
            return true;
        }
    }
    return false;
}

std::string State::createLinkToken(const std::string& kind, std::int64_t userId, std::int64_t lifetimeMs) {
    const std::string token = randomHex(32); // 64 lower-case hex digits, as app links expect
    linkTokens_[token] = LinkToken{kind, userId, nowMs() + lifetimeMs};
    return token;
}

std::optional<LinkToken> State::takeLinkToken(const std::string& kind, const std::string& token) {
    const auto it = linkTokens_.find(token);
    // A token of another kind stays in place, so offering it to the wrong route does not use it
    // up.
    if (it == linkTokens_.end() || it->second.kind != kind)
        return std::nullopt;
    LinkToken t = it->second;
    // Removed before the expiry test, so an expired token is used up as well.
    linkTokens_.erase(it);
    if (t.expiresMs < nowMs())
        return std::nullopt;
    return t;
}

void State::sendMail(const std::string& to, const std::string& kind, const std::string& link) {
    outbox_.push_back(Mail{to, kind, link, isoNow()});
}

// ---- organisations -----------------------------------------------------------

Json* State::organization(std::int64_t id) {
    for (Json& o : organizations_)
        if (intOf(o, "id") == id)
            return &o;
    return nullptr;
}

// A member whose role is missing reads as empty too, and organizationsOf then leaves the
// organisation out.
std::string State::roleOf(std::int64_t userId, const Json& organization) const {
    for (const Json& m : organization.value("members", Json::array()))
        if (intOf(m, "userId") == userId)
            return textOf(m, "role");
    return {};
}

Json State::organizationRecord(const Json& organization, const std::string& role) {
    return Json{{"id", intOf(organization, "id")},
                {"name", textOf(organization, "name")},
                {"role", role},
                {"legal_form", textOf(organization, "legal_form")},
                {"is_demo", flagOf(organization, "is_demo")},
                {"activation_status", textOf(organization, "activation_status")},
                {"kvk_number", organization.value("kvk_number", Json(nullptr))}};
}

Json State::organizationsOf(std::int64_t userId) const {
    Json list = Json::array();
    for (const Json& o : organizations_) {
        const std::string role = roleOf(userId, o);
        if (!role.empty())
            list.push_back(organizationRecord(o, role));
    }
    return list;
}

Json& State::addOrganization(Json record) {
    Json organization{{"id", nextOrgId_++}};
    // Keys of the record replace those already set, so a record that brings its own id keeps it;
    // the counter has moved on either way.
    organization.update(record);
    organizations_.push_back(std::move(organization));
    return organizations_.back();
}

Json& State::addOrganization(const std::string& name, const std::string& legalForm, std::int64_t ownerId) {
    return addOrganization(Json{{"name", name},
                                {"legal_form", legalForm},
                                {"is_demo", false},
                                {"activation_status", "PENDING_VERIFICATION"},
                                {"kvk_number", nullptr},
                                {"dpa", {{"version", "2026-01"}, {"accepted", false}}},
                                {"members", Json::array({Json{{"userId", ownerId}, {"role", "OWNER"}}})}});
}

// Changes the role of an existing member instead of adding a second entry, so a user appears once
// in the list.
void State::addMember(Json& organization, std::int64_t userId, const std::string& role) {
    Json& members = organization["members"];
    for (Json& m : members) {
        if (intOf(m, "userId") == userId) {
            m["role"] = role;
            return;
        }
    }
    members.push_back(Json{{"userId", userId}, {"role", role}});
}

Json* State::invitationByToken(const std::string& token) {
    for (Json& inv : invitations_) {
        const std::string t = textOf(inv, "token");
        // Entries without a token are skipped, as their empty text would match an empty token.
        if (!t.empty() && constantTimeEquals(t, token))
            return &inv;
    }
    return nullptr;
}

void State::addLinkToken(const std::string& token, const std::string& kind, std::int64_t userId,
                         std::int64_t lifetimeMs) {
    linkTokens_[token] = LinkToken{kind, userId, nowMs() + lifetimeMs};
}

} // namespace localservice
