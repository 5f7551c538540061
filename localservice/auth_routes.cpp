// Sign-in, sign-out, the profile, password reset, e-mail confirmation and
// invitations, and the seed of the fixed demo links (links.json).
#include "auth_area.h"
#include "json_fields.h"
#include "router.h"

#include <QString>

namespace localservice {

namespace {

// The product is 3,600,000 ms, one hour. A reset link is kept far shorter than a confirmation link
// because it can replace the password.
constexpr std::int64_t kResetLifetimeMs = 60 * 60 * 1000;
// Seven days, 604,800,000 ms, counted from the moment mailVerification makes the token.
constexpr std::int64_t kVerifyLifetimeMs = 7 * 24 * 60 * 60 * 1000LL;
// Applies where a password is set, at sign-up and reset. Sign-in does not check it, so an account
// with a shorter password can still get in.
constexpr int kMinPasswordLength = 12;
// Counted per challenge, not per user: the fifth wrong code drops the challenge and the password
// has to be given again.
constexpr int kMaxCodeFailures = 5;
// A year is 31,536,000,000 ms, too large for 32 bits, so LL stands on the first factor to make the
// whole product 64-bit.
constexpr std::int64_t kSeededLinkLifetimeMs = 365LL * 24 * 60 * 60 * 1000;

// Trimming goes through QString, so Unicode white space at both ends goes too, while spaces inside
// stay. Passwords are not passed through here: a space in one is part of it.
std::string trimmed(const std::string& s) {
    return toStd(fromStd(s).trimmed());
}

// Counts code points rather than bytes or UTF-16 units, so an emoji that takes two UTF-16 units
// counts as one character towards the minimum.
int passwordLength(const std::string& password) {
    return int(fromStd(password).toUcs4().size());
}

// Expects a stored user record: at() throws when there is no id, rather than going on with a
// made-up one.
std::int64_t userId(const Json& user) {
    return user.at("id").get<std::int64_t>();
}

std::string email(const Json& user) {
    return user.value("email", std::string());
}

// A browser replaces or removes a cookie only when name and path agree, so setting and expiring
// share this one text. Without expire there is no Max-Age and the cookie lasts as long as the
// browser session; Max-Age=0 removes it at once.
std::string cookieHeader(const std::string& value, bool expire = false) {
    return std::string(kCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" +
           (expire ? "; Max-Age=0" : "");
}

// A finished sign-in: a new session in the body and in a cookie.
httpkit::Response sessionAnswer(State& state, const Json& user, bool created = false) {
    // The session has two separate values: the token goes into the body, the cookie value only
    // into the header, where HttpOnly keeps it from page scripts.
    const Session& session = state.createSession(userId(user));
    Json body{{"ok", true},
              {"exists", true},
              {"mfaRequired", false},
              {"token", session.token},
              {"user", {{"id", userId(user)}, {"email", email(user)}}}};
    // The key is there only for a new account; after an ordinary sign-in it is absent, not false.
    if (created)
        body["created"] = true;
    httpkit::Response r = ok(body);
    r.headers.append({"Set-Cookie", QByteArray::fromStdString(cookieHeader(session.cookie))});
    return r;
}

// Correct credentials: either the session, or a challenge for the second step.
httpkit::Response signInAnswer(State& state, const Json& user) {
    // The password was right, so its failures are cleared even when a second step follows. Wrong
    // codes are counted on the challenge instead.
    state.clearFailures(email(user));
    if (!user.at("mfa").value("enabled", false))
        return sessionAnswer(state, user);
    // The authenticator app is listed whenever the second step is on, a passkey only when the user
    // has one. Passkeys alone do not bring on a second step, since the check above looks at
    // mfa.enabled.
    Json methods = Json::array({"totp"});
    if (!user.at("passkeys").empty())
        methods.push_back("passkey");
    // No token or cookie is given yet. The client sends the challenge back with a code to
    // /auth/login/mfa, and loginSecondStep makes the session.
    return ok(Json{{"exists", true},
                   {"mfaRequired", true},
                   {"methods", methods},
                   {"challenge", state.createChallenge(userId(user))}});
}

// Checks a password against a user, or against nothing at the same cost.
bool credentialsMatch(State& state, const Json* user, const std::string& password) {
    // The outcome of this comparison is dropped: even a password equal to the fixed text gives
    // false.
    if (!user) {
        constantTimeEquals(password, "not-a-password-of-anyone");
        return false;
    }
    return state.passwordMatches(*user, password);
}

// Shared by sign-up and resendMine. The kind must stay the one confirmEmail asks for, or the
// mailed link is refused.
void mailVerification(State& state, const Json& user) {
    const std::string token = state.createLinkToken("verify-email", userId(user), kVerifyLifetimeMs);
    state.sendMail(email(user), "verify-email", "kwantel://verify-email#token=" + token);
}

// Takes the identifier, or the email field when that is blank. An unknown user and a wrong
// password get the same 401, so the answer does not tell which accounts exist.
httpkit::Response login(Call& call) {
    std::string identifier = trimmed(call.text("identifier"));
    if (identifier.empty())
        identifier = trimmed(call.text("email"));
    const std::string password = call.text("password");
    if (identifier.empty() || password.empty())
        return error(400, "MISSING_CREDENTIALS");
    // Comes before the password check, so a locked identifier gets 429 even with the right
    // password, and that try is not noted as a failure.
    if (call.state.lockedOut(identifier))
        return error(429, "TOO_MANY_ATTEMPTS");
    Json* user = call.state.userByIdentifier(identifier);
    if (!credentialsMatch(call.state, user, password)) {
        call.state.noteFailure(identifier);
        return error(401, "INVALID_CREDENTIALS");
    }
    return signInAnswer(call.state, *user);
}

// The one road that signs in and also creates accounts.
httpkit::Response continueRoad(Call& call) {
    const std::string address = trimmed(call.text("email"));
    const std::string password = call.text("password");
    // Only a rough check: "a@b" passes with its three bytes, "a@" is too short and "abc" has no at
    // sign.
    if (address.find('@') == std::string::npos || address.size() < 3)
        return error(422, "INVALID_EMAIL");
    if (call.state.lockedOut(address))
        return error(429, "TOO_MANY_ATTEMPTS");
    // For a known address the password decides and the create flag is ignored, so asking to create
    // an existing account simply signs in.
    if (Json* user = call.state.userByEmail(address)) {
        if (!call.state.passwordMatches(*user, password)) {
            call.state.noteFailure(address);
            return error(401, "INVALID_PASSWORD");
        }
        return signInAnswer(call.state, *user);
    }
    // The first call with an unknown address stores nothing. The client learns that the account is
    // new and can repeat the call with create set.
    if (!call.flag("create"))
        return ok(Json{{"exists", false}});
    // A configuration without this option counts as closed. It is checked before the password, so
    // a closed service answers 403 whatever the password is.
    if (!call.state.config.value("registration", false))
        return error(403, "REGISTRATION_CLOSED");
    if (passwordLength(password) < kMinPasswordLength)
        return error(400, "WEAK_PASSWORD");
    // The new user is signed in at once, before the address is confirmed; emailVerified is set
    // later by confirmEmail.
    Json& user = call.state.addUser(address, password);
    mailVerification(call.state, user);
    return sessionAnswer(call.state, user, true);
}

// Turns a challenge from signInAnswer into a session. The challenge ends on success, on the fifth
// wrong code or when its user is gone.
httpkit::Response loginSecondStep(Call& call) {
    const std::string id = call.text("challenge");
    const std::string code = trimmed(call.text("code"));
    Challenge* challenge = call.state.challenge(id);
    if (!challenge)
        return error(401, "CHALLENGE_EXPIRED");
    Json* user = call.state.userById(challenge->userId);
    if (!user) {
        call.state.dropChallenge(id);
        return error(401, "CHALLENGE_EXPIRED");
    }
    // An empty code counts as a wrong one too, without being offered to acceptSecondStep.
    if (code.empty() || !call.state.acceptSecondStep(*user, code)) {
        // With four failures noted, the next wrong code makes five and drops the challenge. That
        // answer is still INVALID_CODE; the challenge is not touched after the drop.
        if (++challenge->failures >= kMaxCodeFailures)
            call.state.dropChallenge(id);
        return error(401, "INVALID_CODE");
    }
    // Dropped before the session is made, so one challenge gives at most one session.
    call.state.dropChallenge(id);
    return sessionAnswer(call.state, *user);
}

httpkit::Response logout(Call& call) {
    // A copy, not a reference into the session, so the text stays valid while that session is
    // ended.
    const std::string token = call.session().token;
    call.state.endSession(token);
    httpkit::Response r = ok(Json{{"ok", true}});
    r.headers.append({"Set-Cookie", QByteArray::fromStdString(cookieHeader("", true))});
    return r;
}

// A partial update: a field left out keeps its value, null empties it and text is stored trimmed.
httpkit::Response saveProfile(Call& call) {
    Json& user = call.user();
    Json& profile = user["profile"];
    const Json& body = call.body();
    if (body.contains("userKind")) {
        const std::string kind = call.text("userKind");
        if (kind != "BUSINESS_OWNER" && kind != "ACCOUNTANT")
            return error(400, "INVALID_USER_KIND");
        profile["userKind"] = kind;
    }
    for (const char* key : {"firstName", "lastName", "phone", "homeAddress", "officeName", "officeKvk"}) {
        if (!body.contains(key))
            continue;
        if (!body.at(key).is_string() && !body.at(key).is_null())
            return error(400, "INVALID_FIELD");
        // Null is stored as null rather than removing the key, so an emptied field differs from
        // one never given.
        profile[key] =
            body.at(key).is_null() ? Json(nullptr) : Json(trimmed(body.at(key).get<std::string>()));
    }
    // Looks at the stored profile after this call's fields went in, so a name saved by an earlier
    // call counts. A name of spaces was trimmed to empty and does not.
    if (call.flag("complete")) {
        const auto filled = [&](const char* key) {
            return profile.contains(key) && profile[key].is_string() &&
                   !profile[key].get<std::string>().empty();
        };
        if (!filled("userKind") || !filled("firstName") || !filled("lastName"))
            return error(400, "PROFILE_INCOMPLETE");
        profile["completed"] = true;
    }
    return ok(call.state.profileAnswer(user));
}

httpkit::Response requestPasswordReset(Call& call) {
    const std::string address = trimmed(call.text("email"));
    if (address.find('@') == std::string::npos)
        return error(422, "INVALID_EMAIL");
    // The same answer whether or not the account exists.
    if (const Json* user = call.state.userByEmail(address)) {
        // The mail goes to the address on the account, not to the text typed in the request.
        const std::string token =
            call.state.createLinkToken("reset-password", userId(*user), kResetLifetimeMs);
        call.state.sendMail(email(*user), "reset-password", "kwantel://reset-password#token=" + token);
    }
    return ok(Json{{"ok", true}});
}

httpkit::Response confirmPasswordReset(Call& call) {
    const std::string password = call.text("password");
    // Checked before the token is taken, so a password that is too short leaves the link usable
    // for another try.
    if (passwordLength(password) < kMinPasswordLength)
        return error(400, "WEAK_PASSWORD");
    const auto token = call.state.takeLinkToken("reset-password", call.text("token"));
    Json* user = token ? call.state.userById(token->userId) : nullptr;
    if (!user)
        return error(400, "INVALID_TOKEN");
    (*user)["password"] = password;
    // Sessions opened with the old password end here, and clearing the failures lets the user sign
    // in straight away. No session is made: the answer only gives the address to sign in with.
    call.state.endSessionsOf(userId(*user));
    call.state.clearFailures(email(*user));
    return ok(Json{{"ok", true}, {"email", email(*user)}});
}

httpkit::Response confirmEmail(Call& call) {
    const auto token = call.state.takeLinkToken("verify-email", call.text("token"));
    Json* user = token ? call.state.userById(token->userId) : nullptr;
    if (!user)
        return error(400, "INVALID_TOKEN");
    // A requested change of address (account area) takes effect now.
    if (user->contains("pendingEmail") && (*user)["pendingEmail"].is_string()) {
        (*user)["email"] = (*user)["pendingEmail"];
        // Removed once copied, so a later confirmation cannot apply the same change again.
        user->erase("pendingEmail");
    }
    (*user)["emailVerified"] = true;
    return ok(Json{{"ok", true}, {"email", email(*user)}});
}

// An address already confirmed gets the same answer, but no mail is sent.
httpkit::Response resendMine(Call& call) {
    const Json& user = call.user();
    if (!user.value("emailVerified", false))
        mailVerification(call.state, user);
    return ok(Json{{"ok", true}, {"email", email(user)}});
}

// Needs a signed-in user, as the membership goes to that account. Nothing changes until every
// check has passed.
httpkit::Response acceptInvitation(Call& call) {
    Json* invitation = call.state.invitationByToken(call.text("token"));
    if (!invitation)
        return error(404, "INVITATION_NOT_FOUND");
    if (invitation->value("accepted", false))
        return error(410, "INVITATION_USED");
    const Json& user = call.user();
    if (fromStd(invitation->value("email", std::string()))
            .compare(fromStd(email(user)), Qt::CaseInsensitive) != 0)
        return error(403, "INVITATION_EMAIL_MISMATCH");
    const std::int64_t orgId = invitation->value("organization", std::int64_t(0));
    Json* org = call.state.organization(orgId);
    if (!org)
        return error(410, "INVITATION_EXPIRED");
    // An invitation without a role key gives REVIEWER.
    const std::string role = invitation->value("role", std::string("REVIEWER"));
    call.state.addMember(*org, userId(user), role);
    (*invitation)["accepted"] = true;
    return ok(Json{{"organizationId", orgId}, {"role", role}});
}

httpkit::Response requestDeletion(Call& call) {
    if (!call.flag("confirm"))
        return error(400, "CONFIRM_REQUIRED");
    return ok(Json{{"id", "DEL-" + std::to_string(call.state.nextId())}, {"status", "RECEIVED"}});
}

} // namespace

// Relies on users and organisations being seeded already, since each link is looked up against
// them. The list starts as an empty array, so an absent optional file adds nothing and succeeds.
bool AuthArea::seed(const QDir& dir, QString* error) {
    State& state = this->state();
    Json links = Json::array();
    if (!readSeedFile(dir, "links.json", &links, error, Seed::Optional))
        return false;
    if (!links.is_array()) {
        *error = QStringLiteral("links.json must hold a list");
        return false;
    }
    const auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    for (const Json& link : links) {
        const std::string kind = fields::text(link, "kind");
        const std::string token = fields::text(link, "token");
        const Json* user = state.userByEmail(fields::text(link, "email"));
        // Only the length of the token is checked, not its characters. An invitation, too, must
        // name an existing user.
        if (token.size() != 64 || !user)
            return fail(QStringLiteral("links.json: every link needs a 64-digit token and a known email"));
        if (kind == "invite") {
            if (!state.organization(fields::integer(link, "organization")))
                return fail(QStringLiteral("links.json: an invitation names an unknown organisation"));
            // No accepted key is written; acceptInvitation reads that as not yet used.
            state.invitations().push_back(Json{{"token", token},
                                               {"email", fields::text(link, "email")},
                                               {"organization", fields::integer(link, "organization")},
                                               {"role", fields::text(link, "role")}});
        } else if (kind == "reset-password" || kind == "verify-email") {
            // Lives a year instead of an hour or a week, so the fixed links keep working while the
            // service runs.
            state.addLinkToken(token, kind, fields::integer(*user, "id"), kSeededLinkLifetimeMs);
        } else {
            return fail(QStringLiteral("links.json: unknown kind %1").arg(fromStd(kind)));
        }
    }
    return true;
}

// Routes marked A::Public must work before sign-in; the others take the router's default access,
// and several of their handlers call call.user().
void AuthArea::addRoutes(Router& router) {
    using A = Router::Access;
    router.get(
        "/config", [](Call& call) { return ok(call.state.config); }, A::Public);

    router.post("/auth/login", login, A::Public);
    router.post("/auth/continue", continueRoad, A::Public);
    router.post("/auth/login/mfa", loginSecondStep, A::Public);
    router.post("/auth/logout", logout);

    // Sign-in with Google or Apple, and the demo sign-up, are not offered by
    // this stand-in.
    router.get(
        "/auth/federated/providers",
        [](Call&) {
            return ok(Json{{"apple", false}, {"google", false}});
        },
        A::Public);
    router.post(
        "/auth/federated", [](Call&) { return error(400, "PROVIDER_NOT_AVAILABLE"); }, A::Public);
    router.post(
        "/auth/federated/client-error",
        [](Call&) {
            return ok(Json{{"ok", true}});
        },
        A::Public);
    router.post(
        "/auth/demo-signup", [](Call&) { return error(409, "PREVIEW_FULL"); }, A::Public);

    router.get("/auth/profile", [](Call& call) { return ok(call.state.profileAnswer(call.user())); });
    router.post("/auth/profile", saveProfile);

    router.post("/auth/password-reset/request", requestPasswordReset, A::Public);
    router.post("/auth/password-reset/confirm", confirmPasswordReset, A::Public);
    router.post("/auth/email/confirm", confirmEmail, A::Public);
    router.post("/auth/email/resend-mine", resendMine);
    router.post("/auth/invitations/accept", acceptInvitation);
    router.post("/auth/account-deletion-requests", requestDeletion);
    addSecurityRoutes(router);
}

} // namespace localservice
