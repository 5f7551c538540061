/*
 * Answers requests about single employees from data kept in memory per organisation: sick cases,
 * holiday work, contracts and monthly inputs. The first access to an organisation, through a route
 * or a public lookup, seeds that data from the payroll's employee list; later accesses share it.
 * Employees stay in PayrollArea, so hiring, tax data and ending an employment write there. A
 * handler checks the role where one is required, calls dataOf, finds its record and throws
 * ApiError when a rule fails. New contracts and changed terms must pass through render, because
 * the document text is stored beside the terms.
 */
#include "account_area.h"
#include "archive_area.h"
#include "employee_area.h"
#include "payroll_area.h"
#include "payroll_data.h"
#include "router.h"

#include <QDate>
#include <QRegularExpression>

#include <map>

namespace localservice {

// What the area holds per organisation.
struct EmployeeOrgData {
    Json sickCases = Json::array();
    // Filled by the seeding only; the time-off route later sets given_on in these rows.
    Json holidayHours = Json::array();
    std::map<std::string, Json> contracts; // by employee id: the current contract
    // The PUT route keeps one row per combination of employee, month, kind and allowance by
    // replacing a row that matches.
    Json inputs = Json::array();
    // Shared by contracts and personal links, so contract numbers may have gaps: after ct-1 and
    // one link, the next contract is ct-3.
    int nextId = 1;
    // Sick cases are numbered apart from everything else, after the seeded
    // ones: a new case never takes the id of another employee's case.
    int nextSickCase = 1;
};

// A std::map leaves its entries in place when others are added, so a reference to one
// organisation's data survives the seeding of another.
struct EmployeeArea::Store {
    std::map<std::int64_t, EmployeeOrgData> orgs;
};

namespace {

using Store = EmployeeArea::Store;
using OrgData = EmployeeOrgData;

// "done" is null while the step is open; the steps route replaces it with a date.
Json step(const char* code, const char* nl, const char* en, const char* ar, const QDate& due) {
    return {{"code", code},   {"nl", nl}, {"en", en}, {"ar", ar}, {"due", toStd(due.toString(Qt::ISODate))},
            {"done", nullptr}};
}

// The legal steps of a sickness that starts on `start`.
Json sickSteps(const QDate& start) {
    // The terms are calendar days from the first sick day, and 42 is used once as days and once as
    // weeks. A start on 2025-01-01 gives 2025-01-08, 2025-02-12 and, after 294 days, 2025-10-22.
    return Json::array(
        {step("REPORT_OCCUPATIONAL_DOCTOR", "Ziekmelding bij de arbodienst",
              "Report to the occupational health service", "الإبلاغ لخدمة الصحة المهنية", start.addDays(7)),
         step("PROBLEM_ANALYSIS", "Probleemanalyse door de bedrijfsarts",
              "Problem analysis by the company doctor", "تحليل المشكلة من طبيب الشركة", start.addDays(42)),
         step("UWV_42_WEEKS", "Ziekmelding bij UWV in week 42", "Sickness report to UWV in week 42",
              "إبلاغ UWV بالمرض في الأسبوع 42", start.addDays(7 * 42))});
}

// The care and inputs of the organisation's employees (the one set of the
// payroll), counted back from today.
void seedEmployeeOrg(OrgData& d, const Json& employees) {
    const QDate today = QDate::currentDate();
    d.sickCases = payroll_data::sickCases(employees, today);
    // Continues after the seeded cases: with three of them, the next new case is sc-4.
    d.nextSickCase = int(d.sickCases.size()) + 1;
    d.holidayHours = payroll_data::holidayWork(employees, today);
    d.inputs = Json::array();
    // Only the first active part-timer in the list gets a sample allowance, for the current month;
    // the break ends the search there.
    for (const Json& e : employees)
        if (e.value("status", "") == "ACTIVE" && e.value("employment_type", "") == "PART_TIME") {
            d.inputs.push_back(Json{{"employee_id", e.at("id")},
                                    {"month", toStd(today.toString(QStringLiteral("yyyy-MM")))},
                                    {"kind", "ALLOWANCE"},
                                    {"allowance_id", "al-1"},
                                    {"quantity", 90}});
            break;
        }
}

OrgData& dataOf(Store& store, Call& call) {
    // This check has to come before try_emplace, or a request for an unknown organisation would
    // leave an entry behind.
    call.organization(); // 404/403 first
    // try_emplace leaves an existing entry alone and reports whether it made a new one. That
    // limits the seeding to the first access, so later changes are not overwritten.
    auto [it, fresh] = store.orgs.try_emplace(call.idParam("orgId"));
    if (fresh)
        seedEmployeeOrg(it->second, PayrollArea::employees(call));
    return it->second;
}

// Returns the employee in the payroll's own list, not a copy: the hire, tax data and end routes
// write through this reference. An unknown id ends the request with 404, so callers need no null
// check.
Json& employeeOf(Call& call) {
    const std::string id = toStd(call.param("id"));
    for (Json& e : PayrollArea::employees(call))
        if (e.value("id", "") == id)
            return e;
    throw ApiError{404, "NOT_FOUND"};
}

// Only the first ten characters count, so "2025-03-01T10:00:00Z" is read as 2025-03-01. Text that
// is no date gives an invalid QDate, which callers that need a date must test for.
QDate day(const std::string& text) {
    return QDate::fromString(QString::fromStdString(text).left(10), Qt::ISODate);
}

httpkit::Response pdf(const QStringList& lines) {
    httpkit::Response r;
    r.status = 200;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/pdf")));
    r.body = demoPdf(lines);
    return r;
}

// A BSN passes the eleven test: nine digits, weighted 9..2 and -1, sum a multiple of 11.
bool validBsn(const std::string& bsn) {
    if (bsn.size() != 9)
        return false;
    int sum = 0;
    for (size_t i = 0; i < 9; ++i) {
        // The digit test must come before the sum, which takes the character's distance from '0'
        // as its value.
        if (bsn[i] < '0' || bsn[i] > '9')
            return false;
        // For 111222333 the products are 9, 8, 7, 12, 10, 8, 9, 6 and -3; they add up to 66, a
        // multiple of 11, so the number passes.
        sum += (i == 8 ? -1 : int(9 - i)) * (bsn[i] - '0');
    }
    return sum % 11 == 0;
}

// The end preview: the legal steps of the reason, the notice, the earliest end.
Json endPreview(const Json& employee, const std::string& reason, const QDate& endOn) {
    const QDate today = QDate::currentDate();
    const QDate start = day(employee.value("start_on", ""));
    // Any term type other than "INDEFINITE", a missing one included, counts as fixed.
    const bool fixed = employee.value("term_type", "") != "INDEFINITE";
    // Counts blocks of 365 days up to the end date, not calendar years: 1824 days give 4 and 1825
    // give 5. An unknown start, or an end before the start, gives 0.
    const int years = start.isValid() ? std::max(0, int(start.daysTo(endOn) / 365)) : 0;
    Json steps = Json::array();
    Json warnings = Json::array();
    // Stays null for the reasons that set no notice period, so a client can tell "none stated"
    // from a number.
    Json notice = nullptr;
    // Today is the limit unless a reason below moves it forward.
    QDate earliest = today;
    // Computed for each reason first; the branches for trial period, resignation and summary
    // dismissal set it back to 0.
    std::int64_t transition = payroll_data::transitionPaymentCents(employee, start, endOn);
    if (reason == "FIXED_TERM_ENDS") {
        if (!fixed)
            throw ApiError{409, "NOT_FIXED_TERM"};
        steps = {"AANZEGGING_WRITTEN_ONE_MONTH_BEFORE"};
        // addMonths falls back to the last day of a shorter month: from 31 January 2025 it gives
        // 28 February.
        earliest = today.addMonths(1);
        // The general test at the end uses the same limit, so a date before it yields two warnings
        // here, this one and END_DATE_TOO_EARLY.
        if (endOn < earliest)
            warnings.push_back("AANZEGGING_LATE_COMPENSATION");
    } else if (reason == "TRIAL_PERIOD") {
        steps = {"TRIAL_GIVE_REASON_IF_ASKED"};
        transition = 0;
    } else if (reason == "MUTUAL_AGREEMENT") {
        steps = {"SETTLEMENT_AGREEMENT_IN_WRITING", "EMPLOYEE_14_DAY_RETHINK"};
        warnings.push_back("TRANSITION_PAYMENT_NEGOTIABLE");
    } else if (reason == "EMPLOYEE_RESIGNS") {
        steps = {"RESIGNATION_IN_WRITING"};
        notice = 1;
        earliest = today.addMonths(1);
        transition = 0;
    } else if (reason == "DISMISSAL_UWV_OR_COURT") {
        steps = {"UWV_PERMIT_OR_COURT", "NOTICE_AFTER_PERMIT"};
        notice = years >= 5 ? 2 : 1;
        // Two months are added on top of the notice. With five years or more the limit is four
        // months from today, otherwise three.
        earliest = today.addMonths(2 + notice.get<int>());
        warnings.push_back("UWV_OR_COURT_PROCEDURE_NEEDED");
    } else if (reason == "SUMMARY_DISMISSAL") {
        steps = {"DISMISS_IMMEDIATELY_WITH_URGENT_REASON", "CONFIRM_REASON_IN_WRITING"};
        warnings.push_back("SUMMARY_DISMISSAL_HIGH_RISK");
        transition = 0;
    } else {
        // An empty or misspelt reason ends here, before a caller can change the employee.
        throw ApiError{400, "INVALID_REASON"};
    }
    // An end on the earliest date itself is accepted. The preview only shows this warning, but the
    // end route looks for this exact text and refuses, so both places must change together.
    if (endOn < earliest)
        warnings.push_back("END_DATE_TOO_EARLY");
    return {{"steps", steps},
            {"employerNoticeMonths", notice},
            {"earliestEnd", toStd(earliest.toString(Qt::ISODate))},
            {"transitionPaymentCents", transition},
            {"warnings", warnings}};
}

// The contract is between the organisation, by the name it is listed
// under everywhere else, and the employee.
Json newContract(OrgData& d, const Json& e, const std::string& employer) {
    const bool fixed = e.value("term_type", "") != "INDEFINITE";
    const std::string name = e.value("full_name", "");
    // The facts are copied from the employee now, so later changes to the employee do not alter an
    // existing contract. The wage goes from cents to a decimal amount: 1575 becomes 15.75.
    // maxProbation is 1 for a fixed term and 2 otherwise, and the terms route enforces it.
    Json c{{"id", "ct-" + std::to_string(d.nextId++)},
           {"status", "DRAFT"},
           {"employeeEmail", e.contains("email") ? e["email"] : Json()},
           {"sentTo", ""},
           {"sentAt", nullptr},
           {"viewedAt", nullptr},
           {"decidedAt", nullptr},
           {"declineReason", nullptr},
           {"facts",
            {{"termType", fixed ? "FIXED" : "INDEFINITE"},
             {"jobTitle", e.value("job_title", "")},
             {"hourlyWage", double(e.value("hourly_wage_cents", std::int64_t(0))) / 100.0},
             {"weeklyMinutes", 1440},
             {"startOn", e.value("start_on", "")},
             {"endOn", fixed ? Json("2027-01-31") : Json()}}},
           {"terms",
            {{"probationMonths", 0},
             {"duties", "Werkzaamheden passend bij de functie."},
             {"sickReport", "Voor 09:00 telefonisch bij de werkgever."},
             {"extraClauses", ""},
             {"employerSigner", ""},
             {"employerSignerRole", "Eigenaar"},
             {"signingPlace", "Utrecht"},
             {"confidentiality", true},
             {"sideJobs", false},
             {"earlyTermination", fixed}}},
           {"maxProbation", fixed ? 1 : 2}};
    // The sections are left empty here; the caller has to run render before it stores the
    // contract.
    c["document"] = Json{{"title", "Arbeidsovereenkomst"},
                         {"subtitle", "tussen " + employer + " en " + name},
                         {"sections", Json::array()}};
    return c;
}

// The rendered text follows the terms.
void render(Json& c) {
    const Json& t = c["terms"];
    const Json& f = c["facts"];
    // The list is built anew and replaces the old one, so rendering twice does not repeat
    // articles. The title and subtitle are left as they are.
    Json sections = Json::array();
    sections.push_back(
        {{"title", "Artikel 1 Functie"},
         {"paragraphs",
          {"De werknemer treedt in dienst als " + f.value("jobTitle", "") + ".", t.value("duties", "")}}});
    const int probation = t.value("probationMonths", 0);
    sections.push_back({{"title", "Artikel 2 Proeftijd"},
                        {"paragraphs",
                         {probation == 0 ? std::string("Er geldt geen proeftijd.")
                                         : "De proeftijd is " + std::to_string(probation) + " maand(en)."}}});
    sections.push_back({{"title", "Artikel 3 Ziekte"}, {"paragraphs", {t.value("sickReport", "")}}});
    // The fourth article appears only when extra clauses were entered and disappears again once
    // they are cleared.
    if (!t.value("extraClauses", "").empty())
        sections.push_back(
            {{"title", "Artikel 4 Aanvullende afspraken"}, {"paragraphs", {t.value("extraClauses", "")}}});
    c["document"]["sections"] = sections;
}

// The map is keyed by employee, so a contract id needs a search through the values. Only the
// current contract of each employee can be found; the id of one that was replaced gives null. The
// pointer leads to the stored contract, and changes through it are kept.
Json* contractById(OrgData& d, const std::string& id) {
    for (auto& [employee, c] : d.contracts)
        if (c.value("id", "") == id)
            return &c;
    return nullptr;
}

Json linkResult(const std::string& email, const std::string& kind, OrgData& d) {
    // A light test only: the address must contain an '@' and no space. It throws before a link
    // number is used up.
    if (email.find('@') == std::string::npos || email.find(' ') != std::string::npos)
        throw ApiError{400, "INVALID_EMAIL"};
    // The length is compared first, because subtracting a longer tail from a shorter address would
    // wrap around in unsigned arithmetic.
    const auto endsWith = [&email](const std::string& tail) {
        return email.size() >= tail.size() &&
               email.compare(email.size() - tail.size(), tail.size(), tail) == 0;
    };
    // An address at example.net stands for a portal that is down: nothing is mailed and no link is made.
    if (endsWith("@example.net"))
        return {{"mailed", false}};
    // An address at example.org stands for a mail server that refuses: the link is made, not mailed.
    const bool mailed = !endsWith("@example.org");
    // Each link takes the next number of the organisation's counter. With the counter at 3 the
    // path ends in 100000 + 3 * 7919 = 123757, and the counter moves on to 4.
    return {
        {"mailed", mailed},
        {"link", "http://127.0.0.1:8787/portal/" + kind + "/" + std::to_string(100000 + d.nextId++ * 7919)}};
}

std::string nowStamp() {
    return toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
}

} // namespace

// The header only declares Store, so it has to be created here, where its full definition is
// known.
EmployeeArea::EmployeeArea(State& state) : Area(state), store_(std::make_shared<Store>()) {}
EmployeeArea::~EmployeeArea() = default;

// Seeds on first access as dataOf does, but without a request, so the organisation is not checked
// here: pass the id of an existing one. The reference shows the live list, including cases added
// later.
const Json& EmployeeArea::sickCases(std::int64_t orgId) {
    auto [it, fresh] = store_->orgs.try_emplace(orgId);
    if (fresh)
        seedEmployeeOrg(it->second, state().area<PayrollArea>().employeesOf(orgId));
    return it->second.sickCases;
}

// Needs no earlier request, since it seeds the organisation itself. An entered 0 is returned as 0
// and differs from nothing entered. The employee id may be null in a row, so its type is tested
// before it is read as a string. The first match is enough, as the PUT route keeps a single travel
// row per employee and month.
std::optional<std::int64_t> EmployeeArea::travelKilometres(std::int64_t orgId, const std::string& employeeId,
                                                           const std::string& month) {
    auto [it, fresh] = store_->orgs.try_emplace(orgId);
    if (fresh)
        seedEmployeeOrg(it->second, state().area<PayrollArea>().employeesOf(orgId));
    for (const Json& in : it->second.inputs)
        if (in.value("kind", "") == "TRAVEL" && in.value("month", "") == month &&
            in["employee_id"].is_string() && in["employee_id"].get<std::string>() == employeeId)
            return in.value("quantity", std::int64_t(0));
    return std::nullopt;
}

void EmployeeArea::addRoutes(Router& router) {
    // The handlers capture this shared pointer by value, so the data lives as long as the handlers
    // do and does not depend on the area object.
    const std::shared_ptr<Store> store = store_;

    // ---- payslips and the annual statement --------------------------------------
    // An employee's payslips are its slips of the pay months: the same
    // hours and amounts as the month's page.
    router.get("/organizations/{orgId}/payroll/employees/{id}/slips", [store](Call& call) {
        // Called for its check of the organisation; the data it returns is not used here. The
        // other routes that ignore the result do the same.
        dataOf(*store, call);
        const Json& e = employeeOf(call);
        return ok(payroll_data::employeeSlips(call.area<PayrollArea>().runsOf(call.idParam("orgId")),
                                              e.value("id", "")));
    });
    // A payslip of the administration before: the month before the pay
    // months here began, for who was employed then.
    router.get("/organizations/{orgId}/staff/employees/{id}/payslips", [store](Call& call) {
        dataOf(*store, call);
        const Json& e = employeeOf(call);
        Json list = Json::array();
        const std::vector<QDate> months = payroll_data::calculatedMonths(QDate::currentDate());
        // Steps back one month from the first pay month, or from today when there is none. If the
        // pay months begin in January 2025, first becomes 2024-12-01.
        const QDate before = (months.empty() ? QDate::currentDate() : months.front()).addMonths(-1);
        const QDate first(before.year(), before.month(), 1);
        // Only employee e-1 has such an older slip, and only if employed in that month, which is
        // passed as its first and last day.
        if (e.value("id", "") == "e-1" &&
            payroll_data::employedIn(e, first, QDate(first.year(), first.month(), first.daysInMonth())))
            list.push_back({{"id", "rp-1"}, {"period_month", toStd(first.toString(Qt::ISODate))}});
        return ok(list);
    });
    router.get("/organizations/{orgId}/staff/payslips/{slipId}/pdf", [store](Call& call) {
        dataOf(*store, call);
        return pdf({QStringLiteral("Eerder ontvangen loonstrook ") + call.param("slipId")});
    });
    router.get("/organizations/{orgId}/payroll/employees/{id}/annual/{year}", [store](Call& call) {
        dataOf(*store, call);
        const Json& e = employeeOf(call);
        // Text that is not a number becomes year 0 and goes through the same test for posted
        // months.
        const int year = call.param("year").toInt();
        if (!payroll_data::postedIn(call.area<PayrollArea>().runsOf(call.idParam("orgId")), e.value("id", ""),
                                    year))
            throw ApiError{404, "NO_POSTED_MONTHS"};
        return pdf(
            {QStringLiteral("Jaaropgaaf %1 ").arg(year) + QString::fromStdString(e.value("full_name", ""))});
    });

    // ---- hiring and the payroll-tax data ---------------------------------------
    router.post("/organizations/{orgId}/staff/employees/{id}/hire", [store](Call& call) {
        call.requireRole({"OWNER"});
        dataOf(*store, call);
        Json& e = employeeOf(call);
        // Only a draft can be hired. An employee whose employment has ended gets the same 409 as
        // an active one.
        if (e.value("status", "") != "DRAFT")
            throw ApiError{409, "ALREADY_HIRED"};
        e["status"] = "ACTIVE";
        return ok(e);
    });
    router.add("PUT", "/organizations/{orgId}/payroll/employees/{id}", [store](Call& call) {
        call.requireRole({"OWNER"});
        dataOf(*store, call);
        Json& e = employeeOf(call);
        const Json& body = call.body();
        // The BSN is checked and only its presence kept; it is never logged.
        if (body.contains("bsn")) {
            // The number must be sent as a string; a JSON number is refused whatever its digits.
            // The uniqueness test that follows leaves out the employee itself by comparing
            // addresses, so sending the same number again is no conflict.
            if (!body["bsn"].is_string() || !validBsn(body["bsn"].get<std::string>()))
                throw ApiError{400, "INVALID_BSN"};
            // One citizen service number is one person: no two employees of
            // the business hold it at once (one who left may come back as a
            // new employee).
            for (const Json& other : PayrollArea::employees(call))
                if (&other != &e && other.value("status", "") != "ENDED" &&
                    other.value("bsn", Json()) == body["bsn"])
                    throw ApiError{409, "BSN_EXISTS"};
            // Kept in memory for the payroll return, never logged.
            e["bsn"] = body["bsn"];
            e["has_bsn"] = true;
        }
        if (body.contains("previousYearWage")) {
            const Json& w = body["previousYearWage"];
            bool number = false;
            if (w.is_string())
                QString::fromStdString(w.get<std::string>()).toDouble(&number);
            if (!number)
                throw ApiError{400, "INVALID_WAGE"};
        }
        // When the field is absent, the stored choice stays as it was.
        if (body.contains("applyTaxCredit"))
            e["apply_tax_credit"] = body.value("applyTaxCredit", true);
        return ok(Json::object());
    });

    // ---- sickness and public-holiday work --------------------------------------
    router.get("/organizations/{orgId}/payroll/sick-cases",
               [store](Call& call) { return ok(dataOf(*store, call).sickCases); });
    router.post("/organizations/{orgId}/payroll/sick-cases", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        const QDate start = day(call.text("startsOn"));
        const std::string cause = call.text("cause");
        // An unreadable start date and an unknown cause share one error code, and both are refused
        // before a case number is used up.
        if (!start.isValid() || (cause != "ILLNESS" && cause != "WORK_ACCIDENT" && cause != "AGGRESSION"))
            throw ApiError{400, "INVALID_SICK_CASE"};
        const Json& body = call.body();
        Json c{{"id", "sc-" + std::to_string(d.nextSickCase++)},
               {"employee_id", body.contains("employeeId") ? body["employeeId"] : Json()},
               {"starts_on", toStd(start.toString(Qt::ISODate))},
               {"ends_on", nullptr},
               {"cause", cause},
               {"steps", sickSteps(start)}};
        d.sickCases.push_back(c);
        return ok(c, 201);
    });
    router.post("/organizations/{orgId}/payroll/sick-cases/{caseId}/recovered", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        const QDate last = day(call.text("lastSickDay"));
        if (!last.isValid())
            throw ApiError{400, "INVALID_DATE"};
        for (Json& c : d.sickCases)
            if (c.value("id", "") == toStd(call.param("caseId"))) {
                // The last sick day may be the first one, which makes a case of a single day. Only
                // an earlier day is refused.
                if (last < day(c.value("starts_on", "")))
                    throw ApiError{400, "BEFORE_START"};
                // Reporting again overwrites the earlier end date, so a wrong date can be
                // corrected through the same route.
                c["ends_on"] = toStd(last.toString(Qt::ISODate));
                return ok(c);
            }
        throw ApiError{404, "NOT_FOUND"};
    });
    router.post("/organizations/{orgId}/payroll/sick-cases/{caseId}/steps/{code}", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        // An unknown case and an unknown step code both fall through to the same 404. On success
        // the whole case is returned, not just the step.
        for (Json& c : d.sickCases)
            if (c.value("id", "") == toStd(call.param("caseId")))
                for (Json& s : c["steps"])
                    if (s.value("code", "") == toStd(call.param("code"))) {
                        // Records the day of the request; marking a step again replaces the
                        // earlier date.
                        s["done"] = toStd(QDate::currentDate().toString(Qt::ISODate));
                        return ok(c);
                    }
        throw ApiError{404, "NOT_FOUND"};
    });
    router.get("/organizations/{orgId}/payroll/holiday-hours",
               [store](Call& call) { return ok(dataOf(*store, call).holidayHours); });
    router.post("/organizations/{orgId}/payroll/holiday-time-off", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        const Json& body = call.body();
        // Kept as a Json value and compared as such below, so the type matters as well: the string
        // "1" does not equal the number 1.
        const Json employee = body.contains("employeeId") ? body["employeeId"] : Json();
        const std::string date = call.text("holidayDate");
        // Only a row without a given date matches. After one successful call, the same request
        // finds that row closed and gets a 404, unless another open row fits.
        for (Json& h : d.holidayHours)
            if (h["employee_id"] == employee && h.value("holiday_date", "") == date &&
                h["given_on"].is_null()) {
                h["given_on"] = toStd(QDate::currentDate().toString(Qt::ISODate));
                return ok(h);
            }
        throw ApiError{404, "NOT_FOUND"};
    });

    // ---- ending an employment --------------------------------------------------
    router.get("/organizations/{orgId}/staff/employees/{id}/end-preview", [store](Call& call) {
        call.requireRole({"OWNER"});
        dataOf(*store, call);
        const Json& e = employeeOf(call);
        const QUrlQuery& q = call.request.query;
        // Expects a plain date. Unlike day(), it does not cut off a time part first.
        const QDate endOn = QDate::fromString(q.queryItemValue(QStringLiteral("endOn")), Qt::ISODate);
        if (!endOn.isValid())
            throw ApiError{400, "INVALID_DATE"};
        return ok(endPreview(e, toStd(q.queryItemValue(QStringLiteral("reason"))), endOn));
    });
    router.post("/organizations/{orgId}/staff/employees/{id}/end", [store](Call& call) {
        call.requireRole({"OWNER"});
        dataOf(*store, call);
        Json& e = employeeOf(call);
        // The confirmation is tested before the date and reason are examined, so without it
        // nothing is evaluated or changed.
        if (!call.flag("confirm"))
            throw ApiError{400, "CONFIRM_REQUIRED"};
        const QDate endOn = day(call.text("endOn"));
        if (!endOn.isValid())
            throw ApiError{400, "INVALID_DATE"};
        // The preview is worked out again here, so the decision rests on today's date and the
        // employee's current data. An unknown reason, or FIXED_TERM_ENDS for an indefinite
        // contract, throws here, before the employee is changed.
        const Json preview = endPreview(e, call.text("reason"), endOn);
        // Of the warnings only the early date stops the end; the others are for information and
        // let it go through.
        for (const Json& w : preview["warnings"])
            if (w == "END_DATE_TOO_EARLY")
                throw ApiError{400, "END_DATE_TOO_EARLY"};
        e["status"] = "ENDED";
        e["end_on"] = toStd(endOn.toString(Qt::ISODate));
        return ok(e);
    });

    // ---- contracts --------------------------------------------------------------
    router.post("/organizations/{orgId}/staff/employees/{id}/contracts", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        const Json& e = employeeOf(call);
        const std::string id = e.value("id", "");
        auto it = d.contracts.find(id);
        // Without "fresh" an existing contract is returned as it stands, whatever its status, so
        // repeating the request creates no second one. With "fresh" a new draft takes its place
        // under the same employee.
        if (it == d.contracts.end() || call.flag("fresh")) {
            const Json* organization = call.state.organization(call.idParam("orgId"));
            const std::string employer =
                organization ? organization->value("name", std::string()) : std::string();
            Json c = newContract(d, e, employer);
            // Signed where the business is.
            c["terms"]["signingPlace"] =
                call.area<AccountArea>().businessPlace(call.state, call.idParam("orgId"));
            // newContract leaves the sections empty, so this call gives the draft its first text.
            render(c);
            d.contracts[id] = c;
            // The iterator may still be end() from the search above, so it is looked up again
            // before it is used.
            it = d.contracts.find(id);
        }
        return ok(it->second);
    });
    router.post("/organizations/{orgId}/staff/contracts/{contractId}/send", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        Json* c = contractById(d, toStd(call.param("contractId")));
        if (!c)
            throw ApiError{404, "NOT_FOUND"};
        const std::string status = c->value("status", "");
        // A contract already sent may be sent again, which makes a new link and sets a new time.
        // Any other status is refused.
        if (status != "DRAFT" && status != "SENT")
            throw ApiError{409, "ALREADY_DECIDED"};
        // Runs before the contract is touched: an invalid address throws here and leaves the
        // status and addresses unchanged.
        const Json result = linkResult(call.text("email"), "contract", d);
        (*c)["status"] = "SENT";
        (*c)["sentTo"] = call.text("email");
        (*c)["employeeEmail"] = call.text("email");
        (*c)["sentAt"] = nowStamp();
        return ok(result);
    });
    router.post("/organizations/{orgId}/staff/contracts/{contractId}/withdraw", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        Json* c = contractById(d, toStd(call.param("contractId")));
        if (!c)
            throw ApiError{404, "NOT_FOUND"};
        // Only a sent contract can be withdrawn; a draft gets the same 409 as a contract that was
        // already withdrawn.
        if (c->value("status", "") != "SENT")
            throw ApiError{409, "ALREADY_DECIDED"};
        (*c)["status"] = "WITHDRAWN";
        return ok(*c);
    });
    router.get("/organizations/{orgId}/staff/contracts/{contractId}/pdf", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        const Json* c = contractById(d, toStd(call.param("contractId")));
        if (!c)
            throw ApiError{404, "NOT_FOUND"};
        QStringList lines{QStringLiteral("Arbeidsovereenkomst")};
        // Takes the headings from the stored document, so the list follows the last rendering. The
        // paragraphs are not printed.
        for (const Json& s : (*c)["document"]["sections"])
            lines << QString::fromStdString(s.value("title", ""));
        return pdf(lines);
    });
    router.post("/organizations/{orgId}/staff/contracts/{contractId}/terms", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        Json* c = contractById(d, toStd(call.param("contractId")));
        if (!c)
            throw ApiError{404, "NOT_FOUND"};
        // Terms can change only in a draft; once the contract is sent, its text stays as it was.
        if (c->value("status", "") != "DRAFT")
            throw ApiError{409, "ALREADY_DECIDED"};
        const Json& body = call.body();
        const int max = c->value("maxProbation", 0);
        const int probation = body.value("probationMonths", 0);
        // The limit is part of the error code, so a client can show it: two months on a fixed-term
        // contract give "PROBATION_TOO_LONG:1". This and the signer test come before the first
        // write, so a refusal leaves the terms whole.
        if (probation > max)
            throw ApiError{400, "PROBATION_TOO_LONG:" + std::to_string(max)};
        if (call.text("employerSigner").empty())
            throw ApiError{400, "EMPLOYER_SIGNER_REQUIRED"};
        Json& t = (*c)["terms"];
        t["probationMonths"] = probation;
        // The listed terms are overwritten on each save, not only those present in the body, so a
        // client has to send the full set.
        for (const char* key :
             {"duties", "sickReport", "extraClauses", "employerSigner", "employerSignerRole", "signingPlace"})
            t[key] = call.text(key);
        for (const char* key : {"confidentiality", "sideJobs", "earlyTermination"})
            t[key] = call.flag(key);
        // Needed after each change of terms; without it the stored document would still show the
        // old probation and clauses.
        render(*c);
        return ok(*c);
    });

    // ---- personal links ---------------------------------------------------------
    router.post("/organizations/{orgId}/staff/employees/{id}/portal-invite", [store](Call& call) {
        call.requireRole({"OWNER"});
        OrgData& d = dataOf(*store, call);
        const Json& e = employeeOf(call);
        // Drafts and ended employees are both refused; only an active one gets a link.
        if (e.value("status", "") != "ACTIVE")
            throw ApiError{409, "OUTSIDE_EMPLOYMENT"};
        return ok(linkResult(call.text("email"), "hours", d));
    });

    // ---- monthly allowances and travel ----------------------------------------
    router.get("/organizations/{orgId}/payroll/inputs/{month}", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        const std::string month = toStd(call.param("month"));
        Json list = Json::array();
        for (const Json& in : d.inputs)
            if (in.value("month", "") == month)
                list.push_back(in);
        return ok(list);
    });
    router.add("PUT", "/organizations/{orgId}/payroll/inputs", [store](Call& call) {
        OrgData& d = dataOf(*store, call);
        const Json& body = call.body();
        const std::string kind = call.text("kind");
        const std::string month = call.text("month");
        // Static, so the pattern is compiled once and not for each request.
        static const QRegularExpression monthShape(QStringLiteral("^[0-9]{4}-[0-9]{2}$"));
        // The order matters: the field must exist before it is read, and be an integer before it
        // is converted. A quantity of 0 is accepted, a negative one is not.
        if ((kind != "ALLOWANCE" && kind != "TRAVEL") ||
            !monthShape.match(QString::fromStdString(month)).hasMatch() || !body.contains("quantity") ||
            !body["quantity"].is_number_integer() || body["quantity"].get<std::int64_t>() < 0)
            throw ApiError{400, "INVALID_INPUT"};
        const Json employee = body.contains("employeeId") ? body["employeeId"] : Json();
        // A travel row always has a null allowance, even if the request names one, so the matching
        // below rests on employee, month and kind.
        const Json allowance =
            kind == "ALLOWANCE" && body.contains("allowanceId") ? body["allowanceId"] : Json();
        Json row{{"employee_id", employee},
                 {"month", month},
                 {"kind", kind},
                 {"allowance_id", allowance},
                 {"quantity", body["quantity"]}};
        // Replaces the matching row instead of adding to it: 90 followed by 40 for the same key
        // leaves one row with 40. Without this search, travelKilometres would keep returning the
        // oldest entry.
        for (Json& in : d.inputs)
            if (in["employee_id"] == employee && in.value("month", "") == month &&
                in.value("kind", "") == kind && in["allowance_id"] == allowance) {
                in = row;
                return ok(row);
            }
        d.inputs.push_back(row);
        return ok(row);
    });
}

} // namespace localservice
