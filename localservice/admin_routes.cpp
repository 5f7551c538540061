// The platform operators' area: the operator's status, the customer
// organisations with their uploaded documents, new customer accounts and the
// review actions (document decisions, registry record, activation, purge).
#include "admin_area.h"
#include "archive_area.h"
#include "json_fields.h"
#include "router.h"

#include <QRegularExpression>

namespace localservice {

namespace {

// Seven days, or 604,800,000 ms.
constexpr std::int64_t kWelcomeLifetimeMs = 7LL * 24 * 60 * 60 * 1000;

// The comparison is exact and case-sensitive: "vof" does not match "VOF".
bool isOneOf(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (value == a)
            return true;
    return false;
}

// Text of nothing but white space counts as blank, so a note of three spaces does not pass as a
// note.
bool blank(const std::string& text) {
    return fromStd(text).trimmed().isEmpty();
}

// The operator of this call; refuses everyone else.
const Json& requireOperator(Call& call) {
    // Refusals are thrown, not returned, so a handler that calls this needs no check of its own
    // and does not run on after one.
    const Json& user = call.user();
    // A user record without the "admin" field is no operator. This test comes first, so an
    // ordinary user gets FORBIDDEN and not MFA_REQUIRED.
    if (!user.value("admin", false))
        throw ApiError{403, "FORBIDDEN"};
    if (call.area<AdminArea>().mfaRequired() && !State::isStrong(user))
        throw ApiError{403, "MFA_REQUIRED"};
    return user;
}

// Checks the operator before looking up the customer, so others get 403 whether the id exists or
// not. The reference points into the operators' list: what a handler writes through it is stored
// at once, and it must not be used after the list has grown or shrunk.
Json& customerOf(Call& call) {
    requireOperator(call);
    Json* customer = call.area<AdminArea>().customer(call.idParam("customerId"));
    if (!customer)
        throw ApiError{404, "NOT_FOUND"};
    return *customer;
}

bool active(const Json& customer) {
    return fields::text(customer, "activation_status") == "ACTIVE";
}

// Skips requireOperator, so an ordinary user gets an answer with "admin" false, and an operator
// without a second step can read that one is required.
httpkit::Response me(Call& call) {
    const Json& user = call.user();
    return ok(Json{{"admin", user.value("admin", false)},
                   {"email", user.value("email", "")},
                   {"mfaRequired", call.area<AdminArea>().mfaRequired()},
                   {"mfaEnabled", State::isStrong(user)},
                   {"activationEnabled", call.area<AdminArea>().activationEnabled()}});
}

httpkit::Response list(Call& call) {
    requireOperator(call);
    return ok(call.area<AdminArea>().customers());
}

// Checks all input before it creates anything, so a refused request leaves no half-made account.
// It then makes the user, the organisation owned by that user and the entry in the operators'
// list, and mails a link.
httpkit::Response createAccount(Call& call) {
    requireOperator(call);
    const std::string email = toStd(fromStd(call.text("email")).trimmed().toLower());
    const std::string name = toStd(fromStd(call.text("businessName")).trimmed());
    const std::string form = call.text("legalForm");
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!address.match(fromStd(email)).hasMatch())
        return error(400, "INVALID_EMAIL");
    if (name.empty())
        return error(400, "BUSINESS_NAME_REQUIRED");
    if (!isOneOf(form, {"VOF", "EENMANSZAAK"}))
        return error(400, "INVALID_LEGAL_FORM");
    if (call.state.userByEmail(email))
        return error(409, "EMAIL_EXISTS");
    // The random password is neither returned nor mailed; the owner gets in by choosing one
    // through the link below.
    Json& user = call.state.addUser(email, randomHex(24));
    const std::int64_t userId = user.at("id").get<std::int64_t>();
    Json& organization = call.state.addOrganization(name, form, userId);
    const std::int64_t id = organization.at("id").get<std::int64_t>();
    // The entry carries the organisation's own id, by which activate finds the organisation again.
    // With no check id and both flags false, the new customer cannot be activated yet.
    call.area<AdminArea>().customers().push_back(Json{{"id", id},
                                                      {"name", name},
                                                      {"owners", Json::array({email})},
                                                      {"legal_form", form},
                                                      {"activation_status", "PENDING_VERIFICATION"},
                                                      {"dpa", false},
                                                      {"intake", false},
                                                      {"documents", 0}});
    // The welcome mail lets the customer choose a password.
    const std::string token = call.state.createLinkToken("reset-password", userId, kWelcomeLifetimeMs);
    call.state.sendMail(email, "welcome", "kwantel://reset-password#token=" + token);
    return ok(Json{{"ok", true}, {"organizationId", id}}, 201);
}

httpkit::Response evidence(Call& call) {
    const Json& customer = customerOf(call);
    const std::string id = toStd(call.param("evidenceId"));
    // The id must be one of this customer's two documents before the file store is asked, so the
    // id of another customer's document gives 404 here.
    if (fields::text(customer, "kvk_extract_id") != id && fields::text(customer, "vat_letter_id") != id)
        return error(404, "NOT_FOUND");
    const AdminArea::File* f = call.area<AdminArea>().file(id);
    // A customer can name a document for which no file was seeded; that is a 404 too.
    if (!f)
        return error(404, "NOT_FOUND");
    return httpkit::Response::bytes(f->bytes, f->contentType);
}

httpkit::Response decide(Call& call) {
    Json& customer = customerOf(call);
    const std::string id = toStd(call.param("evidenceId"));
    // The chosen key is also the field the decision is written to: the id in "kvk_extract_id"
    // leads to "kvk_extract". Null means the document is not this customer's.
    const char* key = fields::text(customer, "kvk_extract_id") == id  ? "kvk_extract"
                      : fields::text(customer, "vat_letter_id") == id ? "vat_letter"
                                                                      : nullptr;
    if (!key)
        return error(404, "NOT_FOUND");
    const std::string decision = call.text("decision");
    if (!isOneOf(decision, {"VERIFIED", "NEEDS_REPLACEMENT"}))
        return error(400, "INVALID_DECISION");
    // A note is needed just when the customer has to send a new document; VERIFIED passes without
    // one.
    if (decision == "NEEDS_REPLACEMENT" && blank(call.text("note")))
        return error(400, "NOTE_REQUIRED");
    // Replaces an earlier decision. Activation later wants VERIFIED in both document fields.
    customer[key] = decision;
    return ok(Json{{"ok", true}});
}

httpkit::Response registry(Call& call) {
    Json& customer = customerOf(call);
    // An active customer's record is closed to changes, whatever the request holds.
    if (active(customer))
        return error(409, "ALREADY_ACTIVE");
    const std::string number = call.text("kvkNumber");
    // "12345678" passes; "1234567" and "1234 5678" do not.
    if (!QRegularExpression(QStringLiteral("^[0-9]{8}$")).match(fromStd(number)).hasMatch())
        return error(400, "INVALID_KVK_NUMBER");
    if (blank(call.text("name")))
        return error(400, "NAME_REQUIRED");
    // OTHER is accepted here, though an account cannot be created with it.
    if (!isOneOf(call.text("legalForm"), {"VOF", "EENMANSZAAK", "OTHER"}))
        return error(400, "INVALID_LEGAL_FORM");
    if (blank(call.text("note")))
        return error(400, "NOTE_REQUIRED");
    customer["kvk_number"] = number;
    // The issues belonged to the former record. Erasing a key that is absent does nothing.
    customer.erase("kvk_issues");
    // Each accepted record gets a fresh id, so an activation that still sends the id of the former
    // record fails with CHECK_MISMATCH.
    customer["kvk_check_id"] = "chk-" + randomHex(4);
    return ok(Json{{"ok", true}});
}

// Passes a row of gates, from the area's switch to the open checks, and changes nothing until the
// last one is behind it. The first gate that fails decides the error code.
httpkit::Response activate(Call& call) {
    Json& customer = customerOf(call);
    if (!call.area<AdminArea>().activationEnabled())
        return error(409, "ACTIVATION_DISABLED");
    if (active(customer))
        return error(409, "ALREADY_ACTIVE");
    if (!isOneOf(call.text("vatSystem"), {"FACTUUR", "KAS"}) ||
        !isOneOf(call.text("vatPeriod"), {"QUARTER", "MONTH", "YEAR"}) ||
        !isOneOf(call.text("vatPeriodSource"), {"VAT_PERIOD_LETTER", "TAX_OFFICE_CONFIRMATION"}))
        return error(400, "INVALID_VAT_SETTINGS");
    if (blank(call.text("identityNote")))
        return error(400, "IDENTITY_NOTE_REQUIRED");
    // The operator must send the id of the latest registry record. An empty stored id is refused
    // by itself, or a request without "checkId" would match a customer with no record.
    const std::string check = fields::text(customer, "kvk_check_id");
    if (check.empty() || call.text("checkId") != check)
        return error(409, "CHECK_MISMATCH");
    // A missing flag counts as false, so the agreement, the intake and both documents must each be
    // positively settled.
    if (!customer.value("dpa", false) || !customer.value("intake", false) ||
        fields::text(customer, "kvk_extract") != "VERIFIED" ||
        fields::text(customer, "vat_letter") != "VERIFIED")
        return error(409, "CHECKS_OPEN");
    customer["activation_status"] = "ACTIVE";
    customer["vat"] = Json{{"system", call.text("vatSystem")},
                           {"period", call.text("vatPeriod")},
                           {"periodSource", call.text("vatPeriodSource")}};
    // A customer made here is also an organisation of its owner.
    if (Json* organization = call.state.organization(customer.at("id").get<std::int64_t>()))
        (*organization)["activation_status"] = "ACTIVE";
    return ok(Json{{"ok", true}});
}

// Takes the customer out of the operators' list once the name has been repeated exactly, capitals
// included.
httpkit::Response purge(Call& call) {
    Json& customer = customerOf(call);
    if (call.text("confirmName") != fields::text(customer, "name"))
        return error(400, "NAME_MISMATCH");
    Json& all = call.area<AdminArea>().customers();
    // Copied before the erase, because `customer` refers to an element of the very list that is
    // changed below.
    const std::int64_t id = customer.at("id").get<std::int64_t>();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->value("id", std::int64_t(0)) == id) {
            all.erase(it);
            // The erase makes `it` invalid, so the loop must end here.
            break;
        }
    }
    return ok(Json{{"ok", true}});
}

} // namespace

bool AdminArea::seed(const QDir& dir, QString* error) {
    Json seed = Json::object();
    if (!readSeedFile(dir, "admin.json", &seed, error, Seed::Optional))
        return false;
    // A missing list is fine and counts as empty; a value of another type is refused.
    if (!seed.is_object() || !seed.value("organizations", Json::array()).is_array()) {
        *error = QStringLiteral("admin.json must hold an object with a list of organizations");
        return false;
    }
    mfaRequired_ = seed.value("mfaRequired", true);
    activationEnabled_ = seed.value("activationEnabled", true);
    customers_ = seed.value("organizations", Json::array());
    // Without a sample this is empty, and files of kind "jpeg" then fall through to the last
    // branch below.
    const QByteArray jpeg =
        QByteArray::fromBase64(QByteArray::fromStdString(fields::text(seed, "sampleJpeg")));
    // Maps evidence ids to a kind of file. The named copy keeps the object alive while items()
    // walks it.
    const Json files = seed.value("files", Json::object());
    for (const auto& [id, kind] : files.items()) {
        // A kind that is not a string becomes empty and ends in the last branch, as an unknown
        // word does.
        const std::string k = kind.is_string() ? kind.get<std::string>() : std::string();
        const QString label = QString::fromStdString(id);
        if (k == "pdf")
            files_[id] = {demoPdf({QStringLiteral("Uploaded evidence ") + label}), "application/pdf"};
        else if (k == "png")
            files_[id] = {demoPng(480, 640, 0xF4F8F6), "image/png"};
        else if (k == "jpeg" && !jpeg.isEmpty())
            files_[id] = {jpeg, "image/jpeg"};
        else
            // A web page under a PDF's content type: what a customer might
            // upload by mistake or on purpose.
            files_[id] = {"<!doctype html><html><body><script>alert('uploaded');</script>"
                          "<p>KvK-uittreksel</p></body></html>\n",
                          "application/pdf"};
    }
    return true;
}

// Entries that are not objects are skipped, because value() throws on them. The pointer is good
// until the list changes.
Json* AdminArea::customer(std::int64_t id) {
    for (Json& c : customers_)
        if (c.is_object() && c.value("id", std::int64_t(0)) == id)
            return &c;
    return nullptr;
}

const AdminArea::File* AdminArea::file(const std::string& evidenceId) const {
    const auto it = files_.find(evidenceId);
    return it == files_.end() ? nullptr : &it->second;
}

// The routes carry no access rule; the handlers check the operator themselves, so a new one must
// do so too. The names in braces must match those the handlers read.
void AdminArea::addRoutes(Router& router) {
    router.get("/admin/me", me);
    router.get("/admin/organizations", list);
    router.post("/admin/accounts", createAccount);
    router.get("/admin/organizations/{customerId}/evidence/{evidenceId}", evidence);
    router.post("/admin/organizations/{customerId}/evidence/{evidenceId}", decide);
    router.post("/admin/organizations/{customerId}/registry", registry);
    router.post("/admin/organizations/{customerId}/activate", activate);
    router.post("/admin/organizations/{customerId}/purge", purge);
}

} // namespace localservice
