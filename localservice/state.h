#pragma once
// The stand-in service's memory: demo users, organisations, sessions and
// everything uploaded while it runs. Seeded from the JSON files of the data
// folder; nothing is ever written back, so a restart starts from the seed.
#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace localservice {

using Json = nlohmann::ordered_json;

// Serialises JSON for an answer; invalid UTF-8 in stored texts is replaced.
QByteArray dumpJson(const Json& value);
std::string toStd(const QString& text);
QString fromStd(const std::string& text);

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

// An uploaded file: its JSON record as the service lists it and its bytes.
struct StoredFile {
    Json record;
    QByteArray bytes;
    QByteArray contentType;
    QByteArray sha256;
    std::int64_t storedMs = 0;
    // The chat's booking of a document: its review revision, a rejected
    // proposal, the purchase invoice made from it.
    Json booking = Json::object();
};

class State {
  public:
    explicit State(Options options);

    // Reads the seed files of the data folder. False with a reason when a
    // file is missing or malformed.
    bool load(QString* error);

    const Options& options() const { return options_; }
    Json config;
    // The chamber of commerce register as far as the demo knows it.
    Json kvk = Json::array();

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
    void addMember(Json& organization, std::int64_t userId, const std::string& role);
    Json* invitationByToken(const std::string& token);

    // ---- stored files ------------------------------------------------------
    std::vector<StoredFile>& evidence(std::int64_t orgId) { return evidence_[orgId]; }
    std::vector<StoredFile>& documents(std::int64_t orgId) { return documents_[orgId]; }
    StoredFile* document(std::int64_t orgId, std::int64_t id);
    // "PROCESSING" while the stand-in is still "reading" a fresh upload (the
    // reading delay), "READY_FOR_REVIEW" afterwards.
    std::string readingState(const StoredFile& file) const;
    // The document's record with its current reading state.
    Json documentRecord(const StoredFile& file) const;
    std::int64_t nextId() { return nextId_++; }

    // Conversations of the document chat, per organisation.
    Json& conversations(std::int64_t orgId);
    // Purchase invoices and their journals, per organisation.
    Json& invoices(std::int64_t orgId);
    Json& journals(std::int64_t orgId);

    // Canned figures of an organisation's home screen, or null.
    const Json* overview(std::int64_t orgId) const;

    // ---- sign-up, office and link demo data (account_seed.cpp) -------------
    // Reads office.json, kvk.json and links.json of the data folder when
    // present: office users and their clients, the register the sign-up
    // searches, and fixed link tokens.
    bool loadAccountData(QString* error);
    // A link token with a fixed value (seeded demo links).
    void addLinkToken(const std::string& token, const std::string& kind, std::int64_t userId,
                      std::int64_t lifetimeMs);
    Json& invitations() { return invitations_; }
    // Canned office figures per organisation id ("vat", "tasks", ...).
    Json officeClients = Json::object();
    // The businesses the chamber-of-commerce search knows.
    Json kvkRegister = Json::array();

  private:
    Options options_;
    Json users_ = Json::array();
    Json organizations_ = Json::array();
    Json invitations_ = Json::array();
    Json overviews_ = Json::object();
    std::map<std::string, Session> sessions_;    // by token
    std::map<std::string, std::string> cookies_; // cookie value -> token
    std::map<std::string, Challenge> challenges_;
    std::map<std::string, LinkToken> linkTokens_;
    std::map<std::string, std::vector<std::int64_t>> failures_;
    std::vector<Mail> outbox_;
    std::map<std::int64_t, std::vector<StoredFile>> evidence_;
    std::map<std::int64_t, std::vector<StoredFile>> documents_;
    std::map<std::int64_t, Json> conversations_;
    std::map<std::int64_t, Json> invoices_;
    std::map<std::int64_t, Json> journals_;
    std::int64_t nextId_ = 5000;
    std::int64_t nextUserId_ = 1000;
    std::int64_t nextOrgId_ = 900;
};

} // namespace localservice
