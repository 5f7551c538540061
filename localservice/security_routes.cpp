// The account's second sign-in step: the security status, two-step codes
// (an authenticator app) and passkeys.
#include "auth_area.h"
#include "router.h"

#include <QRandomGenerator>

namespace localservice {

namespace {

constexpr int kRecoveryCodes = 8;

// Draws from the system's secure random source. The alphabet has 32 signs, so each carries 5 bits
// and a secret of 32 signs holds 160 bits.
std::string base32Secret(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    for (int i = 0; i < length; ++i)
        out += alphabet[QRandomGenerator::system()->bounded(32)];
    return out;
}

// Splits eight characters in two groups: "a1b2c3d4" becomes "a1b2-c3d4".
std::string recoveryCode() {
    const std::string hex = randomHex(4);
    return hex.substr(0, 4) + "-" + hex.substr(4, 4);
}

httpkit::Response securityStatus(Call& call) {
    const Json& user = call.user();
    return ok(Json{{"required", user.value("securityRequired", false)}, {"strong", State::isStrong(user)}});
}

// Gives the number of recovery codes left, not the codes; those are in the answer of mfaConfirm.
httpkit::Response mfaStatus(Call& call) {
    const Json& mfa = call.user().at("mfa");
    const Json codes = mfa.value("recoveryCodes", Json::array());
    return ok(Json{
        {"available", true}, {"enabled", mfa.value("enabled", false)}, {"recoveryCodesLeft", codes.size()}});
}

// Stores the secret as pending and leaves "enabled" as it was, so sign-in does not change until
// mfaConfirm succeeds. Calling it again before that replaces the pending secret.
httpkit::Response mfaSetup(Call& call) {
    Json& user = call.user();
    if (user["mfa"].value("enabled", false))
        return error(409, "MFA_ALREADY_ENABLED");
    const std::string secret = base32Secret(32);
    user["mfa"]["pendingSecret"] = secret;
    // Encoding keeps signs such as '?' or '&' in the address from ending the label early: "a+b@c"
    // becomes "a%2Bb@c".
    const std::string label =
        fromStd(user.value("email", std::string())).toUtf8().toPercentEncoding("@.").toStdString();
    return ok(Json{{"secret", secret},
                   {"otpauthUri", "otpauth://totp/Kwantel:" + label + "?secret=" + secret +
                                      "&issuer=Kwantel&digits=6&period=30"}});
}

httpkit::Response mfaConfirm(Call& call) {
    Json& user = call.user();
    Json& mfa = user["mfa"];
    if (!mfa.contains("pendingSecret"))
        return error(409, "NO_SETUP");
    // The code is compared with the fixed kTestCode, not worked out from the pending secret. A
    // wrong code leaves the pending secret in place, so the user can try again.
    if (!constantTimeEquals(toStd(fromStd(call.text("code")).trimmed()), kTestCode))
        return error(400, "INVALID_CODE");
    Json codes = Json::array();
    for (int i = 0; i < kRecoveryCodes; ++i)
        codes.push_back(recoveryCode());
    // Removing the pending secret ends the setup: a second confirm gets NO_SETUP and cannot
    // replace the recovery codes.
    mfa.erase("pendingSecret");
    mfa["enabled"] = true;
    mfa["recoveryCodes"] = codes;
    return ok(Json{{"recoveryCodes", codes}});
}

// Asks for the password and then a second-step code before anything changes. An account with
// securityRequired set must also have a passkey left, or two-step codes stay on.
httpkit::Response mfaDisable(Call& call) {
    Json& user = call.user();
    if (!user["mfa"].value("enabled", false))
        return error(409, "MFA_NOT_ENABLED");
    if (!call.state.passwordMatches(user, call.text("password")))
        return error(401, "INVALID_PASSWORD");
    if (!call.state.acceptSecondStep(user, toStd(fromStd(call.text("code")).trimmed())))
        return error(401, "INVALID_CODE");
    if (user.value("securityRequired", false) && user.at("passkeys").empty())
        return error(409, "LAST_SECURE_METHOD");
    // Replacing the whole object drops the recovery codes along with any other member of "mfa".
    user["mfa"] = Json{{"enabled", false}, {"recoveryCodes", Json::array()}};
    return ok(Json{{"ok", true}});
}

// Unlike mfaDisable, the rule on the last method holds here whatever securityRequired says.
// Erasing makes the loop's iterator invalid, so the method returns straight after it.
httpkit::Response removePasskey(Call& call) {
    Json& user = call.user();
    Json& passkeys = user["passkeys"];
    const std::string id = toStd(call.param("id"));
    for (auto it = passkeys.begin(); it != passkeys.end(); ++it) {
        if (it->value("id", std::string()) != id)
            continue;
        // The last passkey of an account without two-step codes is its last
        // secure sign-in method.
        if (passkeys.size() == 1 && !user["mfa"].value("enabled", false))
            return error(409, "LAST_SECURE_METHOD");
        passkeys.erase(it);
        return ok(Json{{"ok", true}});
    }
    return error(404, "NOT_FOUND");
}

// Passkey ceremonies: the options are real enough to look at, but this
// stand-in accepts no authenticator answer.
Json passkeyOptions(const std::string& userEmail) {
    Json options{{"challenge", randomHex(32)},
                 {"rpId", "127.0.0.1"},
                 {"timeout", 60000},
                 {"userVerification", "preferred"}};
    // An empty address means signing in, which needs just the common options. Registering adds the
    // account to create the passkey for and the accepted key type.
    if (!userEmail.empty()) {
        options["rp"] = Json{{"id", "127.0.0.1"}, {"name", "Kwantel"}};
        options["user"] = Json{{"id", randomHex(16)}, {"name", userEmail}, {"displayName", userEmail}};
        options["pubKeyCredParams"] = Json::array({Json{{"type", "public-key"}, {"alg", -7}}});
    }
    return options;
}

} // namespace

// Routes without an access argument need a session. The two login routes are public because the
// caller has none yet.
void addSecurityRoutes(Router& router) {
    using A = Router::Access;
    router.get("/auth/security", securityStatus);
    router.get("/auth/mfa", mfaStatus);
    router.post("/auth/mfa/setup", mfaSetup);
    router.post("/auth/mfa/confirm", mfaConfirm);
    router.post("/auth/mfa/disable", mfaDisable);

    router.get("/auth/passkeys", [](Call& call) {
        Json list = Json::array();
        // Copies four named members, so anything else stored with a passkey stays out of the
        // answer. Dates that are absent become null.
        for (const Json& p : call.user().at("passkeys"))
            list.push_back(Json{{"id", p.value("id", "")},
                                {"name", p.value("name", "")},
                                {"created_at", p.value("created_at", Json(nullptr))},
                                {"last_used_at", p.value("last_used_at", Json(nullptr))}});
        return ok(list);
    });
    // This pattern also fits the path "/auth/passkeys/login"; the method, DELETE against POST,
    // keeps the two apart.
    router.del("/auth/passkeys/{id}", removePasskey);
    router.post(
        "/auth/passkeys/login/options", [](Call&) { return ok(passkeyOptions({})); }, A::Public);
    router.post(
        "/auth/passkeys/login", [](Call&) { return error(400, "PASSKEY_NOT_ACCEPTED"); }, A::Public);
    router.post("/auth/passkeys/register/options",
                [](Call& call) { return ok(passkeyOptions(call.user().value("email", std::string()))); });
    router.post("/auth/passkeys/register", [](Call&) { return error(400, "PASSKEY_NOT_ACCEPTED"); });
}

} // namespace localservice
