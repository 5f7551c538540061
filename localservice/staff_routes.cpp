// The staff area of the stand-in. It applies no pay rules: the minimum wage
// is a small table by age with a step per job and year of experience, and
// the net-to-hours answer takes a fixed share for tax.
#include "staff_area.h"

#include "account_area.h"
#include "json_fields.h"
#include "payroll_area.h"
#include "payroll_data.h"
#include "router.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <map>

namespace localservice {

// What the staff area keeps for one organisation. A new record is empty until staffSeed fills it,
// so code should reach it through dataOf or recordedMinutes, which both seed on first use.
struct StaffOrgData {
    // The address stays null here; the settings routes fill it in on a copy, from the account
    // area.
    Json settings = Json{{"work_address", nullptr}};
    Json submissions = Json::array();
    // Recorded hours: "employeeId|kind|from" to minutes.
    std::map<std::string, std::int64_t> hours;
    std::map<std::string, int> identityCopies; // employee id: copies kept
    // Goes up and is not reused, giving ids "e-n1", "e-n2" and so on within one organisation.
    int nextId = 1;
};

// A std::map leaves its elements in place when others are added, so a StaffOrgData reference stays
// valid when another organisation gets its record.
struct StaffArea::Store {
    std::map<std::int64_t, StaffOrgData> orgs;
};

namespace {

using fields::text;

// The hours the organisation's employees submitted, and the hours recorded
// for their periods, made from the one set of employees of the payroll.
void staffSeed(StaffOrgData& d, const Json& employees) {
    // Submissions and recorded hours come from one call, so they belong together. Both are
    // overwritten, so seeding again would lose decisions and hours entered since.
    payroll_data::Submissions seeded = payroll_data::hourSubmissions(employees, QDate::currentDate());
    d.submissions = std::move(seeded.list);
    d.hours = std::move(seeded.recorded);
}

// The period key of recorded hours: "employeeId|kind|from".
std::string staffHoursKey(const std::string& employee, const std::string& kind, const std::string& from) {
    // The end of the period is not in the key, so two entries with the same kind and first day
    // share one place. recordedMinutes splits the key on '|' and skips any that does not give
    // three parts.
    return employee + "|" + kind + "|" + from;
}

int staffPending(const StaffOrgData& d) {
    int n = 0;
    for (const Json& s : d.submissions)
        n += text(s, "status") == "SUBMITTED";
    return n;
}

// The statutory minimum per hour by age (cents), from 21 years on the full one.
std::int64_t staffStatutoryMinimum(int age) {
    return payroll_data::statutoryMinimumCents(age);
}

// What an agreement's job scale adds to the statutory minimum.
std::int64_t staffJobStep(const std::string& job) {
    // Names must match exactly, capitals included. An unknown job adds 0, the same as "Afwasser".
    static const std::map<std::string, std::int64_t> steps = {
        {"Kok", 180},     {"Bediening", 60},      {"Afwasser", 0},
        {"Slager", 210},  {"Verkoper vlees", 90}, {"Kaasverkoper", 70},
        {"Verkoper", 40}, {"Monteur", 260},       {"Verkoper auto's", 150}};
    const auto it = steps.find(job);
    return it == steps.end() ? 0 : it->second;
}

// Returns a reference into the payroll's own list, so changes through it reach that list. Adding
// or removing employees can make it invalid; fetch it again after that.
Json& staffEmployee(Call& call, const QString& id) {
    for (Json& e : PayrollArea::employees(call))
        if (text(e, "id") == id.toStdString())
            return e;
    throw ApiError{404, "NOT_FOUND"};
}

// Looks at the first bytes alone, the JPEG and PNG signatures. The file name and declared type
// play no part, and the picture is not decoded.
bool staffPicture(const QByteArray& bytes) {
    return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n");
}

// The one file part "file" of an upload; 400 without one.
QByteArray staffUpload(Call& call) {
    // A plain form field called "file" has no file name and is passed over. An empty file is
    // returned as empty bytes, which staffPicture then refuses.
    for (const httpkit::Part& p : call.request.parts())
        if (p.name == "file" && !p.fileName.isEmpty())
            return p.body;
    throw ApiError{400, "FILE_REQUIRED"};
}

// The pattern demands leading zeros and nothing around the date, and the conversion rejects days
// such as 30 February. Both failures give an invalid QDate, so callers need to test just
// isValid().
QDate staffDay(const std::string& value) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString t = QString::fromStdString(value);
    return shape.match(t).hasMatch() ? QDate::fromString(t, Qt::ISODate) : QDate();
}

} // namespace

StaffArea::StaffArea(State& state) : Area(state), store_(std::make_shared<Store>()) {}
StaffArea::~StaffArea() = default;

std::optional<std::int64_t> StaffArea::recordedMinutes(std::int64_t orgId, const std::string& employeeId,
                                                       const QDate& first, const QDate& last) {
    // Seeds on first use just as dataOf does, so the result does not depend on whether a staff
    // route was called earlier.
    auto [it, fresh] = store_->orgs.try_emplace(orgId);
    if (fresh)
        staffSeed(it->second, state().area<PayrollArea>().employeesOf(orgId));
    // Stays empty until an entry counts, which lets the caller tell "nothing recorded" from a
    // total.
    std::optional<std::int64_t> sum;
    for (const auto& [key, minutes] : it->second.hours) {
        const QStringList parts = QString::fromStdString(key).split(QLatin1Char('|'));
        if (parts.size() != 3 || parts[0].toStdString() != employeeId)
            continue;
        const QDate from = QDate::fromString(parts[2], Qt::ISODate);
        // A period counts in full by its first day: a week starting on the last day of the range
        // adds all its minutes, and one starting the day before the range adds none. The kind is
        // not looked at, so a day of 480 and a week of 2400 give 2880.
        if (from.isValid() && from >= first && from <= last)
            sum = sum.value_or(0) + minutes;
    }
    return sum;
}

void StaffArea::addRoutes(Router& router) {
    // The handlers hold this shared pointer instead of the area itself, so the data lives as long
    // as the routes do.
    auto store = store_;
    const auto dataOf = [store](Call& call) -> StaffOrgData& {
        // Must come before the record is made, or a request for an unknown organisation would
        // leave an entry behind.
        call.organization(); // 404/403 first
        auto [it, fresh] = store->orgs.try_emplace(call.idParam("orgId"));
        if (fresh)
            staffSeed(it->second, PayrollArea::employees(call));
        return it->second;
    };

    // ---- the identity document: a demo reading of any photo ----------------
    router.get("/organizations/{orgId}/staff/identity-scan/status", [dataOf](Call& call) {
        // Called for its checks on the organisation and membership; the data is not needed.
        dataOf(call);
        return ok(Json{{"enabled", true}});
    });
    router.post("/organizations/{orgId}/staff/identity-scan", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        dataOf(call);
        const QByteArray photo = staffUpload(call);
        // A missing file has already given 400 in staffUpload; 422 means a file came but is no
        // JPEG or PNG.
        if (!staffPicture(photo))
            throw ApiError{422, "UNREADABLE"};
        return ok(Json{{"fullName", "Sanne de Wit"},
                       {"birthDate", "2005-04-12"},
                       {"expiryDate", "2031-06-30"},
                       {"acceptableForEmployerVerification", true}});
    });

    // ---- staff settings: the workplace address ------------------------------
    // The workplace is the business address of the account page.
    router.get("/organizations/{orgId}/staff/settings", [dataOf](Call& call) {
        Json settings = dataOf(call).settings;
        settings["work_address"] =
            call.area<AccountArea>().businessAddress(call.state, call.idParam("orgId"));
        return ok(settings);
    });
    router.post("/organizations/{orgId}/staff/settings", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        Json settings = dataOf(call).settings;
        const std::string address = text(call.body(), "workAddress");
        // The length is counted in bytes of UTF-8, so an accented letter counts for more than one.
        if (address.size() < 5)
            throw ApiError{400, "INVALID_ADDRESS"};
        // The address is saved in the account area, where the GET route reads it back. The
        // settings object here is a copy that serves the answer.
        call.area<AccountArea>().setBusinessAddress(call.state, call.idParam("orgId"), address);
        settings["work_address"] = address;
        return ok(settings);
    });

    // ---- the minimum hourly wage by age and job ------------------------------
    router.get("/organizations/{orgId}/payroll/cao/minimum", [dataOf](Call& call) {
        dataOf(call);
        const QUrlQuery& q = call.request.query;
        const QDate birth = staffDay(q.queryItemValue(QStringLiteral("birthDate")).toStdString());
        QDate on = staffDay(q.queryItemValue(QStringLiteral("on")).toStdString());
        if (!birth.isValid())
            throw ApiError{400, "INVALID_BIRTH_DATE"};
        // A missing or malformed "on" quietly becomes today, while a bad birth date is refused.
        if (!on.isValid())
            on = QDate::currentDate();
        // The difference in years is one too high while the birthday is still ahead. Born on 10
        // May and asked for 9 May twenty years later, the difference is 20 and the age 19.
        int age = on.year() - birth.year();
        // The day is capped at the length of the month, so a birthday on 29 February falls on the
        // 28th in other years instead of making an invalid date.
        if (QDate(on.year(), birth.month(),
                  std::min(birth.day(), QDate(on.year(), birth.month(), 1).daysInMonth())) > on)
            --age;
        const std::string job = q.queryItemValue(QStringLiteral("job"), QUrl::FullyDecoded).toStdString();
        // Text that is no number reads as 0, and the result is held between 0 and 5: -3 gives 0
        // and 9 gives 5.
        const int prior = std::clamp(q.queryItemValue(QStringLiteral("prior")).toInt(), 0, 5);
        // Experience adds 25 cents a year, but just for jobs with a step of their own. "Kok" with
        // 3 years gets 180 + 75 = 255 cents above the statutory minimum; "Afwasser" gets nothing
        // extra.
        const std::int64_t cents =
            staffStatutoryMinimum(age) + staffJobStep(job) + (staffJobStep(job) > 0 ? prior * 25 : 0);
        return ok(Json{{"minimumCents", cents}, {"age", age}});
    });

    // ---- a new employee -------------------------------------------------------
    router.post("/organizations/{orgId}/staff/employees", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        StaffOrgData& d = dataOf(call);
        const Json& b = call.body();
        const std::string name = text(b, "fullName");
        if (name.size() < 2 || !staffDay(text(b, "birthDate")).isValid() ||
            !staffDay(text(b, "startOn")).isValid())
            throw ApiError{400, "INVALID_FIELD"};
        // Used when no wage was typed. Text that is present but not a positive number is refused,
        // not replaced by this value.
        std::int64_t wage = 1440;
        const QString typed = QString::fromStdString(text(b, "hourlyWage"));
        if (!typed.isEmpty()) {
            bool number = false;
            // Expects a decimal point: "14.50" becomes 1450 cents, while "14,50" gives
            // INVALID_WAGE.
            const double euros = typed.toDouble(&number);
            if (!number || euros <= 0)
                throw ApiError{400, "INVALID_WAGE"};
            wage = std::llround(euros * 100);
        }
        // Built after all checks, so a refused request uses up no id. Any employment type other
        // than "ZERO_HOURS" is stored as "PART_TIME".
        Json e{{"id", "e-n" + std::to_string(d.nextId++)},
               {"full_name", name},
               {"job_title", text(b, "jobTitle")},
               {"hourly_wage_cents", wage},
               {"status", "DRAFT"},
               {"start_on", text(b, "startOn")},
               {"birth_date", text(b, "birthDate")},
               {"home_address", text(b, "homeAddress")},
               {"has_bsn", false},
               {"apply_tax_credit", true},
               {"term_type", "INDEFINITE"},
               {"employment_type", text(b, "employmentType") == "ZERO_HOURS" ? "ZERO_HOURS" : "PART_TIME"},
               {"weekly_minutes", fields::integer(b, "weeklyMinutes")},
               {"end_on", nullptr},
               {"bsn", nullptr},
               {"email", nullptr},
               {"hirer_name", nullptr},
               {"hirer_cao", nullptr},
               {"hirer_cao_variant", nullptr},
               {"cao_job", nullptr},
               {"prior_experience_years", 0}};
        // The employee joins the payroll's list, which is where staffEmployee looks, so the hours
        // and identity-copy routes can find it from now on.
        PayrollArea::employees(call).push_back(e);
        return ok(e, 201);
    });
    router.post("/organizations/{orgId}/staff/employees/{id}/identity-copy", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        StaffOrgData& d = dataOf(call);
        const Json& e = staffEmployee(call, call.param("id"));
        const QString side = call.request.query.queryItemValue(QStringLiteral("side"));
        if (side != QLatin1String("FRONT") && side != QLatin1String("BACK"))
            throw ApiError{400, "INVALID_SIDE"};
        if (!staffPicture(staffUpload(call)))
            throw ApiError{400, "NOT_A_PICTURE"};
        // Front and back share one count, and sending the same side again counts again.
        ++d.identityCopies[text(e, "id")];
        return ok(Json{{"side", side.toStdString()}, {"stored", true}});
    });

    // ---- hours of one employee ----------------------------------------------
    router.post("/organizations/{orgId}/staff/employees/{id}/hours-period", [dataOf](Call& call) {
        call.requireRole({"OWNER", "MANAGER"});
        StaffOrgData& d = dataOf(call);
        const Json& e = staffEmployee(call, call.param("id"));
        const Json& b = call.body();
        const std::string kind = text(b, "kind");
        const QDate from = staffDay(text(b, "from")), to = staffDay(text(b, "to"));
        // Missing minutes become null, which the integer check below refuses along with text and
        // fractions.
        const Json& m = b.contains("minutes") ? b.at("minutes") : Json();
        if ((kind != "DAY" && kind != "WEEK" && kind != "MONTH") || !from.isValid() || !to.isValid() ||
            to < from)
            throw ApiError{400, "INVALID_PERIOD"};
        if (!m.is_number_integer() || m.get<std::int64_t>() <= 0)
            throw ApiError{400, "INVALID_HOURS"};
        const std::int64_t minutes = m.get<std::int64_t>();
        // Allows 16 hours a day, with both end days counted: a week of seven days allows 7 * 960 =
        // 6720 minutes.
        if (minutes > (from.daysTo(to) + 1) * 16 * 60)
            throw ApiError{400, "TOO_MANY_HOURS"};
        // Tests the first day alone, so a week or month still under way can be entered.
        if (from > QDate::currentDate())
            throw ApiError{400, "FUTURE_PERIOD"};
        // Takes the first ten characters, so a time after the date does no harm. Without a
        // readable start date the check is skipped, and a period that merely overlaps the start is
        // accepted.
        const QDate start = staffDay(text(e, "start_on").substr(0, 10));
        if (start.isValid() && to < start)
            throw ApiError{400, "OUTSIDE_EMPLOYMENT"};
        const std::string key = staffHoursKey(text(e, "id"), kind, text(b, "from"));
        const auto it = d.hours.find(key);
        // Overwriting needs "replace" to be the JSON value true; the text "true" does not count.
        // The error carries the stored minutes, as in "HOURS_EXIST:480", so the caller can show
        // what would be replaced.
        if (it != d.hours.end() && !(b.contains("replace") && b.at("replace") == true))
            throw ApiError{409, "HOURS_EXIST:" + std::to_string(it->second)};
        d.hours[key] = minutes;
        return ok(Json{{"minutes", minutes}, {"kind", kind}});
    });
    router.post("/organizations/{orgId}/payroll/net-to-hours", [dataOf](Call& call) {
        call.requireRole({"OWNER", "MANAGER"});
        dataOf(call);
        const Json& b = call.body();
        const Json& id = b.contains("employeeId") ? b.at("employeeId") : Json();
        const Json& e =
            staffEmployee(call, id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString());
        // Read as the service reads a Dutch amount: "1.234,56".
        const std::optional<std::int64_t> typed = payroll_data::dutchCents(text(b, "net"));
        if (!typed || *typed <= 0)
            throw ApiError{400, "INVALID_AMOUNT"};
        // At least 1 cent, because the wage is a divisor below.
        const std::int64_t hourly =
            std::max<std::int64_t>(1, e.value("hourly_wage_cents", std::int64_t(1440)));
        // Net is a fixed 85% of gross here.
        const std::int64_t wanted = *typed;
        // With 10000 cents net and 1440 an hour, 10000 / 0.85 / 1440 * 60 is about 490.2, so 490
        // minutes.
        const std::int64_t minutes = std::llround(double(wanted) / 0.85 / double(hourly) * 60.0);
        // Works back from the rounded minutes, so the answer shows what they really pay: 490
        // minutes give 9996 cents, a difference of -4 from the 10000 asked for.
        const std::int64_t netCents = std::llround(double(minutes) * double(hourly) / 60.0 * 0.85);
        return ok(Json{{"minutes", minutes},
                       {"netCents", netCents},
                       {"hourlyCents", hourly},
                       {"differenceCents", netCents - wanted}});
    });

    // ---- hours that employees submitted --------------------------------------
    router.get("/organizations/{orgId}/staff/hour-submissions", [dataOf](Call& call) {
        const StaffOrgData& d = dataOf(call);
        return ok(Json{{"pending", staffPending(d)}, {"submissions", d.submissions}});
    });
    router.post("/organizations/{orgId}/staff/hour-submissions/{id}/decide", [dataOf](Call& call) {
        call.requireRole({"OWNER", "MANAGER"});
        StaffOrgData& d = dataOf(call);
        const std::string id = call.param("id").toStdString();
        for (Json& s : d.submissions) {
            if (text(s, "id") != id)
                continue;
            // A submission is decided once; this keeps a second decision from overwriting hours
            // recorded by the first.
            if (text(s, "status") != "SUBMITTED")
                throw ApiError{409, "ALREADY_DECIDED"};
            const Json& b = call.body();
            const std::string decision = text(b, "decision");
            const std::string note = text(b, "note");
            // An approval records the hours for the period, replacing what
            // was recorded: the month's calculation counts them.
            const std::string period =
                staffHoursKey(text(s, "employee_id"), text(s, "period_kind"), text(s, "from_date"));
            if (decision == "ADJUST") {
                // The checks of an adjustment come before the first write, so a refused one leaves
                // the submission open for another try.
                const Json& m = b.contains("minutes") ? b.at("minutes") : Json();
                if (!m.is_number_integer() || m.get<std::int64_t>() <= 0)
                    throw ApiError{400, "INVALID_HOURS"};
                s["approved_minutes"] = m;
                s["status"] = "ADJUSTED";
                d.hours[period] = m.get<std::int64_t>();
            } else if (decision == "REJECT") {
                // A note of spaces alone counts as no reason. A rejection leaves the recorded
                // hours for the period as they were.
                if (QString::fromStdString(note).trimmed().isEmpty())
                    throw ApiError{400, "REASON_REQUIRED"};
                s["status"] = "REJECTED";
            } else if (decision == "APPROVE") {
                s["status"] = "APPROVED";
                // Records the minutes as submitted, or 0 when the submission has none.
                d.hours[period] = s.value("minutes", std::int64_t(0));
            } else {
                throw ApiError{400, "INVALID_DECISION"};
            }
            // Reached by all three decisions. An empty note is stored as null, which also clears
            // an earlier one.
            s["decision_note"] = note.empty() ? Json() : Json(note);
            bool notified = false;
            // Nothing is sent here: the answer says whether the employee has an e-mail address as
            // text. Employees created by the route above start with null, so they give false.
            for (const Json& e : PayrollArea::employees(call))
                if (text(e, "id") == text(s, "employee_id"))
                    notified = e.value("email", Json()).is_string();
            return ok(Json{{"ok", true}, {"employeeNotified", notified}});
        }
        throw ApiError{404, "NOT_FOUND"};
    });
}

} // namespace localservice
