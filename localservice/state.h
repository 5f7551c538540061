#pragma once
// The stand-in service's shared memory: demo users, sessions, organisations
// and the options. Everything else belongs to an area (area.h), which keeps
// its own data next to its routes. Seeded from the JSON files of the data
// folder; nothing is ever written back, so a restart starts from the seed.
#include "area.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace localservice {

using Json = nlohmann::ordered_json;

// Serialises JSON for an answer; invalid UTF-8 in stored texts is replaced.
QByteArray dumpJson(const Json& value);
std::string toStd(const QString& text);
QString fromStd(const std::string& text);

// Reads a seed file of the data folder. False with a reason when it cannot be
// read or is not JSON; an optional file that is absent leaves `out` untouched.
enum class Seed { Required, Optional };
bool readSeedFile(const QDir& dataDir, const char* name, Json* out, QString* error,
                  Seed kind = Seed::Required);

// Lower-case hexadecimal from the system's random source.
std::string randomHex(int bytes);
// Compares two secrets without letting the time depend on where they differ.
bool constantTimeEquals(std::string_view a, std::string_view b);
std::int64_t nowMs();
std::string isoNow();
std::string isoFromMs(std::int64_t ms);

// The code that every demo account accepts as its second step.
inline constexpr std::string_view kTestCode = "123456";

struct Options {
    QString dataDir;
    QString origin = QStringLiteral("http://127.0.0.1:8787");
    int readingDelayMs = 1500;
    bool log = true;
};

struct Session {
    std::int64_t userId = 0;
    std::string token;
    std::string cookie; // the cookie's value, without its name
};

// A sign-in that still waits for its second step.
struct Challenge {
    std::int64_t userId = 0;
    std::int64_t expiresMs = 0;
    int failures = 0;
};

// A one-time link token (password reset, e-mail confirmation).
struct LinkToken {
    std::string kind;
    std::int64_t userId = 0;
    std::int64_t expiresMs = 0;
};

// What the stand-in "sent" by e-mail; readable at GET /dev/outbox.
struct Mail {
    std::string to;
    std::string kind;
    std::string link;
    std::string sentAt;
};

class State {
  public:
    explicit State(Options options);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Reads the seed files of the data folder: users, organisations and
    // config here, then every area's own. False with a reason when a file is
    // missing or malformed.
    bool load(QString* error);

    const Options& options() const { return options_; }
    Json config;

    // ---- areas -------------------------------------------------------------
    // The areas of the list in areas.cpp, in its order.
    const std::vector<std::unique_ptr<Area>>& areas() const { return areas_; }
    // The one area of type T (a programming error when it is not listed).
    template <class T> T& area() const {
        for (const auto& a : areas_)
            if (auto* found = dynamic_cast<T*>(a.get()))
                return *found;
        throw std::logic_error("area missing from the list in areas.cpp");
    }

    // ---- users -------------------------------------------------------------
    Json* userById(std::int64_t id);
    Json* userByEmail(const std::string& email);
    // An e-mail address (any case) or a phone number (digits compared).
    Json* userByIdentifier(const std::string& identifier);
    Json& addUser(const std::string& email, const std::string& password);
    bool passwordMatches(const Json& user, const std::string& password) const;
    // The answer of GET /auth/profile.
    Json profileAnswer(const Json& user) const;
    static bool isStrong(const Json& user);

    // Failed sign-ins per address; too many in a short time are refused.
    bool lockedOut(const std::string& email);
    void noteFailure(const std::string& email);
    void clearFailures(const std::string& email);

    // ---- sessions and challenges -------------------------------------------
    const Session& createSession(std::int64_t userId);
    const Session* sessionByToken(const std::string& token) const;
    const Session* sessionByCookie(const std::string& cookie) const;
    void endSession(const std::string& token);
    void endSessionsOf(std::int64_t userId);
    std::string createChallenge(std::int64_t userId);
    Challenge* challenge(const std::string& id);
    void dropChallenge(const std::string& id);
    // True when `code` is the test code or an unused recovery code (used up).
    bool acceptSecondStep(Json& user, const std::string& code);

    std::string createLinkToken(const std::string& kind, std::int64_t userId, std::int64_t lifetimeMs);
    // A link token with a fixed value (seeded demo links).
    void addLinkToken(const std::string& token, const std::string& kind, std::int64_t userId,
                      std::int64_t lifetimeMs);
    // Takes the token when it is of that kind and not expired.
    std::optional<LinkToken> takeLinkToken(const std::string& kind, const std::string& token);
    void sendMail(const std::string& to, const std::string& kind, const std::string& link);
    const std::vector<Mail>& outbox() const { return outbox_; }

    // ---- organisations -----------------------------------------------------
    Json* organization(std::int64_t id);
    // The user's role in the organisation, empty when not a member.
    std::string roleOf(std::int64_t userId, const Json& organization) const;
    // The organisation as GET /organizations lists it for that role.
    static Json organizationRecord(const Json& organization, const std::string& role);
    Json organizationsOf(std::int64_t userId) const;
    Json& addOrganization(const std::string& name, const std::string& legalForm, std::int64_t ownerId);
    // Adds a seeded organisation under the next free id.
    Json& addOrganization(Json record);
    void addMember(Json& organization, std::int64_t userId, const std::string& role);
    Json* invitationByToken(const std::string& token);

    Json& invitations() { return invitations_; }

    // A new id for anything stored while the service runs.
    std::int64_t nextId() { return nextId_++; }

    // Purchase invoices and journals of the documents area, kept for the
    // app's stand-in road tests; new code uses area<DocumentsArea>().
    Json& invoices(std::int64_t orgId);
    Json& journals(std::int64_t orgId);

  private:
    Options options_;
    Json users_ = Json::array();
    Json organizations_ = Json::array();
    Json invitations_ = Json::array();
    std::map<std::string, Session> sessions_;    // by token
    std::map<std::string, std::string> cookies_; // cookie value -> token
    std::map<std::string, Challenge> challenges_;
    std::map<std::string, LinkToken> linkTokens_;
    std::map<std::string, std::vector<std::int64_t>> failures_;
    std::vector<Mail> outbox_;
    std::int64_t nextId_ = 5000;
    std::int64_t nextUserId_ = 1000;
    std::int64_t nextOrgId_ = 900;
    std::vector<std::unique_ptr<Area>> areas_; // last: built once the rest is
};

} // namespace localservice
