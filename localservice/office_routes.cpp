// The bookkeeping office and an organisation's team: the office's client
// list with canned VAT states and tasks (office.json), the members and
// invitations of an organisation, inviting someone and removing access.
#include "books_data.h"
#include "json_fields.h"
#include "organizations_area.h"
#include "router.h"

#include <QDate>
#include <QDateTime>

namespace localservice {

namespace {

using fields::integer;
using fields::text;

// Serves two views on the same organisations: the office's client list with its totals, and the
// team of one organisation. The client list joins each organisation of the signed-in user with its
// canned office data and lets vatOf() turn the canned flags into a period and deadline relative to
// today. The team routes read and change the organisation's "members" array and the shared
// invitation list directly in State. Inviting and changing members require the OWNER role and
// share invitableRole(), so neither can hand out ownership.
constexpr int kDueSoonDays = 14;

// Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2, so the text ends in
// "Q2".
QString quarterOf(const QDate& day) {
    return QStringLiteral("%1-Q%2").arg(day.year()).arg((day.month() - 1) / 3 + 1);
}

// The VAT state of a client on today's date, by the quarterly rule: the
// return of a quarter is due on the last day of the month after it. A client
// that is late missed the latest deadline that has passed; the others owe
// the return whose deadline comes next.
Json vatOf(const Json& canned, const QDate& today) {
    // The flags are tested in a fixed order: "filed" wins over "confirmed", and "late" counts only
    // when neither branch before it applied. A missing "confirmed" means confirmed, so an empty
    // vat object ends up as DUE.
    const Json vat = canned.value("vat", Json());
    if (!vat.is_object())
        return nullptr;
    Json out;
    // First day of the current quarter. For 10 May, (5 - 1) / 3 * 3 + 1 = 4, hence 1 April.
    // Starting from the first of a month keeps the addMonths() steps below on the first day of a
    // quarter.
    const QDate quarter(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    if (vat.value("filed", false)) {
        out = Json{{"status", "FILED"}, {"period", toStd(quarterOf(quarter.addMonths(-3)))}};
    } else if (!vat.value("confirmed", true)) {
        out = Json{{"status", "UNCONFIRMED"}, {"period", toStd(quarterOf(today))}};
    } else {
        // The deadline of the quarter that ended last: the end of this quarter's first month.
        const QDate lastQuarterDeadline = quarter.addMonths(1).addDays(-1);
        const bool late = vat.value("late", false);
        QDate period;
        QDate deadline;
        if (late) {
            // On 10 May the 30 April deadline has passed, so the missed return is that of Q1. On
            // 20 April it has not, so a late client must have missed the one before: six months
            // back from 1 April is 1 October, Q4 of last year.
            period = today > lastQuarterDeadline ? quarter.addMonths(-3) : quarter.addMonths(-6);
            deadline = books::quarterDeadline(period);
        } else {
            // The mirror image of the late case. On 20 April the Q1 return is still to come and
            // has 10 days left; from 1 May on, the current quarter is the one that counts. The
            // deadline day itself still belongs to the old period, with daysLeft 0.
            period = today <= lastQuarterDeadline ? quarter.addMonths(-3) : quarter;
            deadline = books::quarterDeadline(period);
        }
        out = Json{{"status", late ? "OVERDUE" : "DUE"},
                   {"period", toStd(quarterOf(period))},
                   {"deadline", toStd(deadline.toString(Qt::ISODate))}};
        // Only DUE entries carry daysLeft. clients() reads it for the due-soon total, after
        // checking the status first.
        if (!late)
            out["daysLeft"] = today.daysTo(deadline);
    }
    return out;
}

// Fixes "today" to the local date. The two-argument form takes the day as a parameter, so its
// result depends on nothing but its arguments.
Json vatOf(const Json& canned) {
    return vatOf(canned, QDate::currentDate());
}

httpkit::Response clients(Call& call) {
    const std::int64_t userId = call.session().userId;
    const bool strong = State::isStrong(call.user());
    Json list = Json::array();
    int overdue = 0, dueSoon = 0, openTasks = 0, setup = 0;
    for (const Json& record : call.state.organizationsOf(userId)) {
        const std::int64_t id = integer(record, "id");
        const std::string role = text(record, "role");
        const Json canned = call.area<OrganizationsArea>().officeClient(id);
        std::string access = "OK";
        // The role is tested first, so a DATA_ENTRY user gets ROLE_HIDES_FIGURES even if the
        // client also demands two-step sign-in. The two-step check looks at the signed-in user, so
        // one strong sign-in clears it for the whole list.
        if (role == "DATA_ENTRY")
            access = "ROLE_HIDES_FIGURES";
        else if (canned.value("twoStepRequired", false) && !strong)
            access = "TWO_STEP_REQUIRED";
        Json client{{"id", id},
                    {"name", text(record, "name")},
                    {"role", role},
                    {"access", access},
                    {"activation", text(record, "activation_status")}};
        const Json vat = vatOf(canned);
        if (!vat.is_null())
            client["vat"] = vat;
        const Json tasks = canned.value("tasks", Json::array());
        if (!tasks.empty())
            client["tasks"] = tasks;
        // VAT totals count only clients whose access is OK, whereas the open tasks below are
        // summed for all clients. Each comparison adds 0 or 1, and a deadline exactly 14 days away
        // still counts as due soon.
        if (access == "OK" && !vat.is_null()) {
            overdue += text(vat, "status") == "OVERDUE";
            dueSoon += text(vat, "status") == "DUE" && vat.value("daysLeft", 0) <= kDueSoonDays;
        }
        for (const Json& t : tasks)
            openTasks += int(t.value("count", 0));
        // A client counts once here, even if it both lacks access and is not yet active. The sum
        // is sent as "noAccess", so that total also holds clients that are merely awaiting
        // activation.
        setup += access != "OK" || text(record, "activation_status") != "ACTIVE";
        list.push_back(client);
    }
    const std::string asOf =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
    return ok(Json{{"totals",
                    {{"clients", list.size()},
                     {"vatOverdue", overdue},
                     {"vatDueSoon", dueSoon},
                     {"openTasks", openTasks},
                     {"noAccess", setup}}},
                   {"asOf", asOf},
                   {"clients", list}});
}

httpkit::Response members(Call& call) {
    const Json& org = call.organization();
    const std::int64_t orgId = integer(org, "id");
    const std::int64_t me = call.session().userId;
    Json list = Json::array();
    for (const Json& m : org.value("members", Json::array())) {
        // A member whose user record cannot be found stays in the list with an empty email, so the
        // list length always equals the number of members.
        const Json* user = call.state.userById(integer(m, "userId"));
        list.push_back(Json{{"user_id", integer(m, "userId")},
                            {"email", user ? text(*user, "email") : std::string()},
                            {"role", text(m, "role")},
                            {"you", integer(m, "userId") == me}});
    }
    Json invitations = Json::array();
    for (const Json& inv : call.state.invitations())
        if (integer(inv, "organization") == orgId)
            invitations.push_back(
                Json{{"email", text(inv, "email")},
                     {"role", text(inv, "role")},
                     {"created_at", inv.value("created_at", Json(nullptr))},
                     {"accepted_at", inv.value("accepted", false) ? Json(inv.value("accepted_at", isoNow()))
                                                                  : Json(nullptr)},
                     {"revoked_at", inv.value("revoked_at", Json(nullptr))}});
    return ok(Json{{"members", list}, {"invitations", invitations}});
}

// OWNER is left out on purpose of both callers: invite() and changeMember() answer INVALID_ROLE
// for it.
bool invitableRole(const std::string& role) {
    return role == "MANAGER" || role == "REVIEWER" || role == "DATA_ENTRY";
}

httpkit::Response invite(Call& call) {
    call.requireRole({"OWNER"});
    const Json& org = call.organization();
    const std::string email = toStd(fromStd(call.text("email")).trimmed());
    const std::string role = call.text("role");
    // A rough check only: an "@" and at least three bytes, so "a@b" passes.
    if (email.find('@') == std::string::npos || email.size() < 3)
        return error(422, "INVALID_EMAIL");
    if (!invitableRole(role))
        return error(400, "INVALID_ROLE");
    const std::int64_t orgId = integer(org, "id");
    for (const Json& m : org.value("members", Json::array()))
        if (const Json* user = call.state.userById(integer(m, "userId")))
            if (fromStd(text(*user, "email")).compare(fromStd(email), Qt::CaseInsensitive) == 0)
                return error(409, "ALREADY_MEMBER");
    const std::string token = randomHex(32);
    // The stored record and the mailed link must carry the same token, as it is what ties the link
    // to this invitation.
    call.state.invitations().push_back(Json{{"token", token},
                                            {"email", email},
                                            {"organization", orgId},
                                            {"role", role},
                                            {"lang", call.text("lang")},
                                            {"created_at", isoNow()}});
    call.state.sendMail(email, "invite", "kwantel://invite#token=" + token);
    return ok(Json{{"ok", true}, {"email", email}, {"role", role}}, 201);
}

// Changes a member's role; a role of null removes the access.
httpkit::Response changeMember(Call& call) {
    call.requireRole({"OWNER"});
    Json& org = call.organization();
    const std::int64_t userId = call.idParam("userId");
    if (userId == call.session().userId)
        return error(409, "CANNOT_CHANGE_SELF");
    const Json& body = call.body();
    const auto role = body.find("role");
    // A missing role and a null role differ: {} is refused, while {"role": null} removes the
    // member. The end() test must come first, because the later tests dereference the iterator.
    if (role == body.end() ||
        (!role->is_null() && !(role->is_string() && invitableRole(role->get<std::string>()))))
        return error(400, "INVALID_ROLE");
    Json& list = org["members"];
    // erase() invalidates the iterator, which is harmless only because the function returns right
    // after the change. Keep that return if this loop is altered. The owner check precedes both
    // changes, so an owner can be neither removed nor demoted here.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (integer(*it, "userId") != userId)
            continue;
        if (text(*it, "role") == "OWNER")
            return error(409, "CANNOT_CHANGE_OWNER");
        if (role->is_null())
            list.erase(it);
        else
            (*it)["role"] = *role;
        return ok(Json{{"ok", true}});
    }
    return error(404, "MEMBER_NOT_FOUND");
}

} // namespace

void addOfficeRoutes(Router& router) {
    router.get("/office/clients", clients);
    router.get("/organizations/{orgId}/members", members);
    router.post("/organizations/{orgId}/invitations", invite);
    router.post("/organizations/{orgId}/members/{userId}", changeMember);
}

} // namespace localservice
