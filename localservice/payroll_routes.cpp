// The payroll area of the stand-in: the employees, an agreement, pay months
// and settings per organisation, made on first use. It applies no pay rules:
// a calculated month's figures come from each employee's hours and wage and
// a fixed share for tax and premiums (payroll_data.cpp), enough to look
// plausible and to agree with every other screen.
#include "archive_area.h"
#include "employee_area.h"
#include "payroll_area.h"
#include "payroll_data.h"
#include "router.h"
#include "staff_area.h"

#include <QRegularExpression>

#include <map>

namespace localservice {

using payroll_data::kAgencyOrg;

// Holds each organisation's payroll in memory and answers the payroll routes from it. The first
// request that touches an organisation fills its record through seedOrg; later ones read and
// change that same record in place. Settings and employees flow through monthSettings and
// payroll_data::calculate into runs, which then move from DRAFT to POSTED to REVERSED by their own
// routes. Filings and payslip PDFs are built on request from the stored runs. Route handlers and
// the accessors used by other areas share one Store, so a change made through either shows in
// both.
struct PayrollOrgData {
    Json employees = Json::array();
    Json runs = Json::array(); // full runs with their slips
    Json settings = Json::object();
    Json allowances = Json::array();
    Json cao = Json::object();
    // One counter feeds the ids drawn by calculate and those of new allowances. It goes up and is
    // not reset when a draft is erased, so an id once given out does not come back.
    int nextId = 1;
};

// A std::map keeps its elements in place when others are added, so the references handed out by
// employeesOf, runsOf and settingsOf survive the seeding of another organisation.
struct PayrollArea::Store {
    std::map<std::int64_t, PayrollOrgData> orgs;
};

namespace {

Json names(const char* nl, const char* en, const char* ar) {
    return Json{{"nl", nl}, {"en", en}, {"ar", ar}};
}

// Builds the list afresh on each call. The ids are keys elsewhere: jobsOf branches on them,
// seedOrg filters the hirers by them and the agreement route refuses SECTOR_PENDING, so a renamed
// id must change there too. Options without "variants" have no such key at all, which callers test
// with contains.
Json options() {
    return Json::array({
        Json{{"id", "HORECA_2025_2026"},
             {"name", "Cao voor het Horecabedrijf 2025-2026"},
             {"short", names("Horeca", "Hospitality", "الضيافة")}},
        Json{{"id", "BAKKERIJ"},
             {"name", "Cao Bakkersbedrijf"},
             {"short", names("Bakkerij", "Bakery", "المخابز")}},
        Json{{"id", "LEVENSMIDDELEN"},
             {"name", "Cao Levensmiddelenbedrijf"},
             {"short", names("Levensmiddelen", "Food retail", "بيع المواد الغذائية")},
             {"variants",
              {{"SLAGER", names("Slagerij", "Butcher", "ملحمة")},
               {"KAAS", names("Kaasspeciaalzaak", "Cheese shop", "محل أجبان")},
               {"GROENTE", names("Groente en fruit", "Greengrocer", "خضار وفواكه")}}}},
        Json{{"id", "MVT"},
             {"name", "Cao Motorvoertuigen- en Tweewielerbedrijf"},
             {"short", names("Motorvoertuigen", "Motor trade", "تجارة المركبات")}},
        Json{{"id", "NONE"},
             {"name", "Geen cao: de wettelijke regels"},
             {"short", names("Geen cao", "No agreement", "بلا اتفاقية")}},
        Json{{"id", "SECTOR_PENDING"}, {"name", "Nog niet beschikbaar"}, {"short", names("-", "-", "-")}},
    });
}

// The result points into `all`, so the caller must keep that list alive while using it; passing
// options() directly would leave a dangling pointer. Null means the id is not listed.
const Json* findOption(const Json& all, const std::string& id) {
    for (const Json& o : all)
        if (o.value("id", std::string()) == id)
            return &o;
    return nullptr;
}

// Sets the id, names and variants and leaves the other keys of d.cao alone, so callers set
// confirmNeeded and the like themselves. An id that is not listed serves as its own name.
void setAgreement(PayrollOrgData& d, const std::string& id, const Json& variant) {
    const Json all = options();
    const Json* option = findOption(all, id);
    Json& cao = d.cao;
    cao["id"] = id;
    cao["name"] = option ? option->value("name", std::string()) : id;
    cao["short"] =
        option && option->contains("short") ? option->at("short") : names(id.c_str(), id.c_str(), id.c_str());
    // Null rather than a missing key when the agreement has no variants. This must be set before
    // the variant below, which is checked against it.
    cao["variants"] = option && option->contains("variants") ? option->at("variants") : Json();
    // A variant that the agreement does not have is dropped, not refused: "KAAS" stays with
    // LEVENSMIDDELEN but becomes null with BAKKERIJ.
    cao["variant"] = cao["variants"].is_object() && variant.is_string() &&
                             cao["variants"].contains(variant.get<std::string>())
                         ? variant
                         : Json();
}

// The Dutch name goes under "name", unlike the agreements' "short" names, which use "nl". An
// agreement without a branch here gives an empty array.
Json jobsOf(const std::string& cao, const std::string& variant) {
    Json jobs = Json::array();
    const auto job = [&jobs](const char* nl, const char* en, const char* ar) {
        jobs.push_back(Json{{"name", nl}, {"en", en}, {"ar", ar}});
    };
    if (cao == "HORECA_2025_2026") {
        job("Kok", "Cook", "طاهٍ");
        job("Bediening", "Waiting staff", "نادل");
        job("Afwasser", "Dishwasher", "غاسل صحون");
    } else if (cao == "LEVENSMIDDELEN") {
        if (variant == "SLAGER") {
            job("Slager", "Butcher", "جزار");
            job("Verkoper vlees", "Meat counter assistant", "بائع لحوم");
        } else if (variant == "KAAS") {
            job("Kaasverkoper", "Cheese seller", "بائع أجبان");
        } else {
            // Reached for GROENTE and for any variant not named above, so the agreement has a job
            // to offer even with an empty variant.
            job("Verkoper", "Shop assistant", "بائع");
        }
    } else if (cao == "MVT") {
        job("Monteur", "Mechanic", "ميكانيكي");
        job("Verkoper auto's", "Car salesperson", "بائع سيارات");
    }
    // BAKKERIJ and NONE list no jobs.
    return jobs;
}

// The inputs of a month that the calculation takes from the settings.
payroll_data::MonthInputs monthSettings(const Json& settings, const QDate& first) {
    // Minutes, kilometres and sick days stay empty here; the caller adds those it has, and
    // calculate falls back to the usual hours and travel for the rest.
    payroll_data::MonthInputs in;
    in.travelRateCents = settings.value("travel_rate_cents", std::int64_t(23));
    in.whkBp = settings.value("whk_bp", std::int64_t(177));
    // Read as Json, not as a string, because the agency's setting is null at first and value()
    // with a string default throws on a null. Null compares unequal here and so counts as a yearly
    // payout.
    in.holidayMonthly = settings.value("holiday_payout", Json()) == "MONTHLY";
    // A yearly payout falls in the one month that matches: with the setting at 5, the month
    // starting 1 May gets true and 1 June gets false. A monthly payout is true for each month.
    in.holidayPaid = in.holidayMonthly || settings.value("holiday_payout_month", 5) == first.month();
    return in;
}

// The order counts: the sick cases are made from the employees, and the months are calculated from
// the employees, the settings and those cases. The agency's changes to the settings therefore come
// before the loop over the months.
void seedOrg(PayrollOrgData& d, std::int64_t orgId) {
    const QDate today = QDate::currentDate();
    d.employees = payroll_data::employees(orgId, today);
    d.settings =
        Json{{"wage_tax_number", "123456789L01"}, {"employer_size", "SMALL"},  {"whk_bp", 250},
             {"holiday_payout", "YEARLY"},        {"holiday_payout_month", 5}, {"travel_rate_cents", 21}};
    // Values are in hundredths, as the route that adds an allowance stores them: 1000 is 10
    // percent per hour, 5000 is 50.00 a month and 50 is 0.50 per hour.
    d.allowances = Json::array({
        Json{{"id", "al-1"},
             {"name", "Ploegentoeslag"},
             {"kind", "PER_HOUR_PERCENT"},
             {"value", 1000},
             {"active", true}},
        Json{{"id", "al-2"},
             {"name", "Gereedschapsgeld"},
             {"kind", "PER_MONTH_AMOUNT"},
             {"value", 5000},
             {"active", true}},
        Json{{"id", "al-3"},
             {"name", "Oude toeslag"},
             {"kind", "PER_HOUR_AMOUNT"},
             {"value", 50},
             {"active", false}},
    });
    setAgreement(d, "BAKKERIJ", Json());
    d.cao["confirmNeeded"] = true;
    d.cao["expired"] = false;
    d.cao["options"] = options();
    d.cao["hirerOptions"] = Json::array();
    d.cao["jobs"] = Json::array();
    d.cao["agency"] = false;
    d.cao["noZeroHours"] = false;
    d.cao["priorExperience"] = false;
    if (orgId == kAgencyOrg) {
        // The agency has not said yet how it pays the holiday allowance (an
        // open question asks it); until then it is paid in May.
        d.settings["holiday_payout"] = nullptr;
        setAgreement(d, "NONE", Json());
        d.cao["confirmNeeded"] = false;
        d.cao["agency"] = true;
        Json hirers = Json::array();
        // The temporary list lives until the loop ends, and push_back copies each option, so
        // hirers keeps nothing that points into it.
        for (const Json& o : options())
            if (o.value("id", std::string()) != "SECTOR_PENDING" && o.value("id", std::string()) != "NONE")
                hirers.push_back(o);
        d.cao["hirerOptions"] = hirers;
    }
    // This year so far: every month posted, the last one only calculated,
    // and the one before it replaced once and posted again. The months are
    // calculated with the employees' usual hours and travel.
    // A month was posted early in the next one, the replaced one a week
    // later again; the sick days count as the sick cases tell.
    const std::vector<QDate> months = payroll_data::calculatedMonths(today);
    const Json sick = payroll_data::sickCases(d.employees, today);
    // Advances the counter in the stored record, so months calculated later by the route continue
    // from where this seeding stopped.
    const auto nextId = [&d] { return std::to_string(d.nextId++); };
    // Gives the chosen day of the month after `first`: 1 April with day 3 becomes 1 May plus 2
    // days, 3 May.
    const auto postedOn = [](const QDate& first, int day) {
        return toStd(first.addMonths(1).addDays(day - 1).toString(Qt::ISODate));
    };
    for (size_t i = 0; i < months.size(); ++i) {
        const QDate& first = months[i];
        payroll_data::MonthInputs in = monthSettings(d.settings, first);
        in.sickDays = payroll_data::sickDaysIn(sick, first);
        // In June the months are January to May: May (index 4 of 5) is the draft, and April (index
        // 3) is the replaced one. With a single month there is a draft and nothing replaced.
        const bool last = i + 1 == months.size();
        const bool replaced = months.size() >= 2 && i + 2 == months.size();
        // The reversed run goes in before its replacement, so the runs of a month stand in the
        // order they were made. Both use the same inputs and differ in ids, status and posting
        // date: for April, 3 May and 10 May.
        if (replaced) {
            d.runs.push_back(payroll_data::calculate(d.employees, first, "REVERSED", in, nextId));
            d.runs.back()["posted_on"] = postedOn(first, 3);
        }
        d.runs.push_back(payroll_data::calculate(d.employees, first, last ? "DRAFT" : "POSTED", in, nextId));
        if (!last)
            d.runs.back()["posted_on"] = postedOn(first, replaced ? 10 : 3);
    }
}

// Works on a copy, so the stored run keeps its slips; filing and the PDF route read them from
// there.
Json listed(const Json& run) {
    Json copy = run;
    copy.erase("slips");
    return copy;
}

// Throws instead of returning null, so callers dereference the result at once. The pointer goes
// into d.runs and must not be kept across a push_back or erase there.
Json* findRun(PayrollOrgData& d, const QString& id) {
    for (Json& run : d.runs)
        if (run.value("id", std::string()) == id.toStdString())
            return &run;
    throw ApiError{404, "NOT_FOUND"};
}

// Builds the return from the figures stored in the run, without calculating again. Amounts are
// whole cents; the BSN and the wage tax number come from the current employees and settings, not
// from the run.
Json filing(const PayrollOrgData& d, const Json& run) {
    const Json& t = run.at("totals");
    Json employees = Json::array();
    for (const Json& slip : run.at("slips")) {
        // The slip's gross serves as the base of all three wage figures below. The labour credit
        // is 5% of it with the fraction cut off: 250050 cents gives 12502.
        const std::int64_t g = slip.value("gross_cents", std::int64_t(0));
        Json line{{"name", slip.at("full_name")},
                  {"loonLbPh", g},
                  {"wageTaxWithheld", slip.value("tax_cents", std::int64_t(0))},
                  {"loonSv", g},
                  {"loonZvw", g},
                  {"labourCredit", g * 5 / 100}};
        // The return is filed now: with the BSN on file now.
        for (const Json& e : d.employees)
            if (e.value("id", Json()) == slip.value("employee_id", Json()) &&
                e.value("bsn", Json()).is_string())
                line["bsn"] = e.at("bsn");
        employees.push_back(line);
    }
    const std::string month = t.value("month", std::string());
    const QDate first = QDate::fromString(QString::fromStdString(month) + QStringLiteral("-01"), Qt::ISODate);
    // The last day of the following month: for 2026-03, 1 March plus two months is 1 May, less a
    // day 30 April. Going back from the first of a month keeps this right for months of any
    // length. An unreadable month gives an empty deadline.
    const QDate deadline = first.isValid() ? first.addMonths(2).addDays(-1) : QDate();
    // The run's wko has no line of its own here: it is added to aof, and so still counts in the
    // amount to pay.
    Json totals{{"wageTax", t.value("wageTax", std::int64_t(0))},
                {"awf", t.value("awf", std::int64_t(0))},
                {"aof", t.value("aof", std::int64_t(0)) + t.value("wko", std::int64_t(0))},
                {"whk", t.value("whk", std::int64_t(0))},
                {"zvw", t.value("zvw", std::int64_t(0))}};
    // Summed before toPay itself is put into totals; otherwise the loop would count it as well.
    // Any key added to totals above becomes part of the payment.
    std::int64_t toPay = 0;
    for (auto& [k, v] : totals.items())
        toPay += v.get<std::int64_t>();
    totals["toPay"] = toPay;
    Json out{{"month", month},
             {"deadline", deadline.toString(Qt::ISODate).toStdString()},
             {"totals", totals},
             {"employees", employees}};
    if (d.settings.value("wage_tax_number", std::string()) != "")
        out["wageTaxNumber"] = d.settings.at("wage_tax_number");
    return out;
}

} // namespace

// Store is defined in this source file, so it has to be created here, where the type is complete.
PayrollArea::PayrollArea(State& state) : Area(state), store_(std::make_shared<Store>()) {}
PayrollArea::~PayrollArea() = default;

Json& PayrollArea::employees(Call& call) {
    call.organization(); // 404/403 first
    return call.area<PayrollArea>().employeesOf(call.idParam("orgId"));
}

// Seeds when try_emplace reports a new entry, so a later call keeps the changes made since. It
// does not check access to the organisation; employees(Call&) does that before coming here.
Json& PayrollArea::employeesOf(std::int64_t orgId) {
    auto [it, fresh] = store_->orgs.try_emplace(orgId);
    if (fresh)
        seedOrg(it->second, orgId);
    return it->second.employees;
}

// The employeesOf call is made for its effect: it creates and seeds the record, without which at()
// would throw for an organisation not yet used.
const Json& PayrollArea::runsOf(std::int64_t orgId) {
    employeesOf(orgId);
    return store_->orgs.at(orgId).runs;
}

// The reference is to the stored settings, so a caller's change takes effect in the next
// calculated month; months already calculated keep their figures.
Json& PayrollArea::settingsOf(std::int64_t orgId) {
    employeesOf(orgId);
    return store_->orgs.at(orgId).settings;
}

void PayrollArea::addRoutes(Router& router) {
    auto store = store_;
    // Handlers copy this lambda and with it the shared pointer, so the store lives as long as any
    // route does. The return type must be spelled out: plain deduction would return a copy and the
    // handlers' changes would be lost.
    const auto dataOf = [store](Call& call) -> PayrollOrgData& {
        call.organization(); // 404/403 first
        const std::int64_t id = call.idParam("orgId");
        auto [it, fresh] = store->orgs.try_emplace(id);
        if (fresh)
            seedOrg(it->second, id);
        return it->second;
    };

    router.get("/organizations/{orgId}/staff/employees",
               [dataOf](Call& call) { return ok(dataOf(call).employees); });
    router.get("/organizations/{orgId}/payroll/runs", [dataOf](Call& call) {
        Json out = Json::array();
        for (const Json& run : dataOf(call).runs)
            out.push_back(listed(run));
        return ok(out);
    });
    // Calculates a month as a new draft. The checks on role, month and staff come before stored
    // runs are touched.
    router.post("/organizations/{orgId}/payroll/runs", [dataOf](Call& call) {
        call.requireRole({"OWNER", "MANAGER"});
        PayrollOrgData& d = dataOf(call);
        const std::string month = call.text("month");
        static const QRegularExpression shape(QStringLiteral("^2026-(0[1-9]|1[0-2])$"));
        if (!shape.match(QString::fromStdString(month)).hasMatch())
            throw ApiError{400, "INVALID_MONTH"};
        // True as soon as one employee has a status other than ENDED. With no employees it stays
        // false and the request is refused.
        bool anyCurrent = false;
        for (const Json& e : d.employees)
            anyCurrent = anyCurrent || e.value("status", std::string()) != "ENDED";
        if (!anyCurrent)
            throw ApiError{400, "NO_HOURS"};
        // Keeps at most one run per month that is not reversed: a posted one blocks the
        // calculation, a draft is removed to be replaced, and reversed ones stay as history. erase
        // returns the next element, hence the continue past the increment.
        for (auto it = d.runs.begin(); it != d.runs.end();) {
            const std::string status = it->value("status", std::string());
            if (it->at("totals").value("month", std::string()) == month) {
                if (status == "POSTED")
                    throw ApiError{409, "MONTH_POSTED"};
                if (status == "DRAFT") {
                    it = d.runs.erase(it); // calculated again
                    continue;
                }
            }
            ++it;
        }
        // The hours recorded in the month and its travel count; the rest
        // works its usual hours.
        const QDate first =
            QDate::fromString(QString::fromStdString(month) + QStringLiteral("-01"), Qt::ISODate);
        // The recorded minutes are asked for up to and including this day, so it follows the
        // month's length: 30 for June.
        const QDate last(first.year(), first.month(), first.daysInMonth());
        payroll_data::MonthInputs in = monthSettings(d.settings, first);
        const std::int64_t orgId = call.idParam("orgId");
        // The cases come from EmployeeArea, so the month follows what is on record there now,
        // while seeding uses the generated cases.
        in.sickDays = payroll_data::sickDaysIn(call.area<EmployeeArea>().sickCases(orgId), first);
        for (const Json& e : d.employees) {
            const std::string id = e.value("id", std::string());
            // The test is whether there is a record, not how much it holds: a recorded 0 goes in
            // as 0, while no record leaves the employee on the usual hours. The kilometres below
            // work the same way.
            if (const auto minutes = call.area<StaffArea>().recordedMinutes(orgId, id, first, last))
                in.minutes[id] = *minutes;
            if (const auto km = call.area<EmployeeArea>().travelKilometres(orgId, id, month))
                in.kilometres[id] = *km;
        }
        Json run = payroll_data::calculate(d.employees, first, "DRAFT", in,
                                           [&d] { return std::to_string(d.nextId++); });
        d.runs.push_back(run);
        return ok(listed(run), 201);
    });
    router.get("/organizations/{orgId}/payroll/runs/{runId}",
               [dataOf](Call& call) { return ok(*findRun(dataOf(call), call.param("runId"))); });
    // A draft becomes final here: a posted month can be filed or reversed but not calculated
    // again. A reversed run is refused too; its month needs a new draft.
    router.post("/organizations/{orgId}/payroll/runs/{runId}/post", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        Json& run = *findRun(dataOf(call), call.param("runId"));
        if (run.value("status", std::string()) != "DRAFT")
            throw ApiError{409, "NOT_DRAFT"};
        run["status"] = "POSTED";
        run["posted_on"] = toStd(QDate::currentDate().toString(Qt::ISODate));
        return ok(Json{{"ok", true}});
    });
    router.get("/organizations/{orgId}/payroll/runs/{runId}/filing", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        PayrollOrgData& d = dataOf(call);
        Json& run = *findRun(d, call.param("runId"));
        if (run.value("status", std::string()) != "POSTED")
            throw ApiError{409, "NOT_POSTED"};
        return ok(filing(d, run));
    });
    // Changes the status and keeps the slips and totals. The month is then open for a new
    // calculation, since that is blocked by POSTED alone.
    router.post("/organizations/{orgId}/payroll/runs/{runId}/reverse", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        Json& run = *findRun(dataOf(call), call.param("runId"));
        if (run.value("status", std::string()) != "POSTED")
            throw ApiError{409, "NOT_POSTED"};
        // Trimmed for the check alone, so a reason of blanks is refused; the text is stored as it
        // was sent.
        if (QString::fromStdString(call.text("reason")).trimmed().isEmpty())
            throw ApiError{400, "REASON_REQUIRED"};
        run["status"] = "REVERSED";
        run["reverse_reason"] = call.text("reason");
        return ok(Json{{"ok", true}});
    });
    // Searches the slips of all runs, whatever their status, so a slip of a reversed month can
    // still be printed.
    router.get("/organizations/{orgId}/payroll/slips/{slipId}/pdf", [dataOf](Call& call) {
        PayrollOrgData& d = dataOf(call);
        const std::string id = call.param("slipId").toStdString();
        for (const Json& run : d.runs)
            for (const Json& slip : run.at("slips"))
                if (slip.value("id", std::string()) == id) {
                    // The slip's parts, each on its own line: the gross is their
                    // sum, the net the gross less tax plus the travel paid on top.
                    const auto money = [&slip](const char* key) {
                        // The sign is written apart from the digits because whole euros lose it:
                        // -5 / 100 is 0, yet the text must read "EUR -0,05". Cents are padded to
                        // two digits, so 1205 gives "EUR 12,05".
                        const std::int64_t cents = slip.value(key, std::int64_t(0));
                        return QStringLiteral("EUR %1%2,%3")
                            .arg(cents < 0 ? QStringLiteral("-") : QString())
                            .arg(std::abs(cents) / 100)
                            .arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0'));
                    };
                    QStringList lines{
                        QStringLiteral("Loonstrook ") +
                            QString::fromStdString(run.at("totals").value("month", std::string())),
                        QString::fromStdString(slip.value("full_name", std::string())) +
                            QStringLiteral(" - ") +
                            QString::fromStdString(slip.at("snapshot").value("hours", std::string())) +
                            QStringLiteral(" uur"),
                        QStringLiteral("Loon gewerkte uren ") + money("wage_cents")};
                    // Sick pay, holiday allowance and travel get a line when they are not zero;
                    // the wage, gross, tax and net lines are printed even at zero.
                    if (slip.value("sick_cents", std::int64_t(0)) != 0)
                        lines << QStringLiteral("Loon bij ziekte ") + money("sick_cents");
                    if (slip.value("holiday_cents", std::int64_t(0)) != 0)
                        lines << QStringLiteral("Vakantiegeld ") + money("holiday_cents");
                    lines << QStringLiteral("Bruto ") + money("gross_cents")
                          << QStringLiteral("Loonheffing ") + money("tax_cents");
                    if (slip.value("travel_cents", std::int64_t(0)) != 0)
                        lines << QStringLiteral("Reiskostenvergoeding ") + money("travel_cents");
                    lines << QStringLiteral("Netto ") + money("net_cents");
                    return httpkit::Response::bytes(demoPdf(lines), "application/pdf");
                }
        throw ApiError{404, "NOT_FOUND"};
    });
    router.get("/organizations/{orgId}/payroll/settings",
               [dataOf](Call& call) { return ok(dataOf(call).settings); });
    router.add("PUT", "/organizations/{orgId}/payroll/settings", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        PayrollOrgData& d = dataOf(call);
        const Json& body = call.body();
        const std::string number = call.text("wageTaxNumber");
        static const QRegularExpression shape(QStringLiteral("^[0-9]{9}L[0-9]{2}$"));
        if (!number.empty() && !shape.match(QString::fromStdString(number)).hasMatch())
            throw ApiError{400, "INVALID_WAGE_TAX_NUMBER"};
        // A missing key becomes null and fails the integer test, as do 2.5 and the string "5".
        // Both bounds are allowed values.
        const auto whole = [&body](const char* key, std::int64_t low, std::int64_t high) {
            const Json& v = body.contains(key) ? body.at(key) : Json();
            if (!v.is_number_integer() || v.get<std::int64_t>() < low || v.get<std::int64_t>() > high)
                throw ApiError{400, "INVALID_SETTINGS"};
            return v.get<std::int64_t>();
        };
        // Changes go into a copy that is stored once each value has passed. whole() can throw
        // halfway: a travelRateCents of 1001 fails last, and the stored settings remain as they
        // were.
        Json s = d.settings;
        s["wage_tax_number"] = number.empty() ? Json() : Json(number);
        s["employer_size"] = call.text("employerSize") == "LARGE" ? "LARGE" : "SMALL";
        s["whk_bp"] = whole("whkBp", 0, 10000);
        // Any text but MONTHLY counts as YEARLY, so saving also replaces the agency's null, the
        // not yet answered state, with a definite choice.
        s["holiday_payout"] = call.text("holidayPayout") == "MONTHLY" ? "MONTHLY" : "YEARLY";
        s["holiday_payout_month"] = whole("holidayPayoutMonth", 1, 12);
        s["travel_rate_cents"] = whole("travelRateCents", 0, 1000);
        d.settings = s;
        return ok(s);
    });
    router.get("/organizations/{orgId}/payroll/allowances",
               [dataOf](Call& call) { return ok(dataOf(call).allowances); });
    router.post("/organizations/{orgId}/payroll/allowances", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        PayrollOrgData& d = dataOf(call);
        const std::string name = call.text("name");
        const std::string kind = call.text("kind");
        // Takes a decimal comma or point: "12,50" becomes 12.50. Thousands separators do not work,
        // as "1.234,56" turns into "1.234.56", which is not a number.
        QString value = QString::fromStdString(call.text("value")).trimmed();
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        bool number = false;
        const double v = value.toDouble(&number);
        if (name.empty() || !number || v < 0 ||
            (kind != "PER_HOUR_PERCENT" && kind != "PER_HOUR_AMOUNT" && kind != "PER_MONTH_AMOUNT"))
            throw ApiError{400, "INVALID_ALLOWANCE"};
        // Adding 100 keeps new ids clear of the seeded al-1 to al-3. The value is rounded, not cut
        // off: 0.29 * 100 is slightly under 29 in floating point and would otherwise be stored as
        // 28.
        Json a{{"id", "al-" + std::to_string(100 + d.nextId++)},
               {"name", name},
               {"kind", kind},
               {"value", std::llround(v * 100)},
               {"active", true}};
        d.allowances.push_back(a);
        return ok(a, 201);
    });
    router.get("/organizations/{orgId}/payroll/cao", [dataOf](Call& call) { return ok(dataOf(call).cao); });
    // Choosing an agreement also counts as confirming it. SECTOR_PENDING is in the list for
    // display and is refused as a choice. An unsuitable variant is no error: setAgreement stores
    // null for it.
    router.post("/organizations/{orgId}/payroll/cao", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        PayrollOrgData& d = dataOf(call);
        const std::string id = call.text("cao");
        const Json all = options();
        if (!findOption(all, id) || id == "SECTOR_PENDING")
            throw ApiError{400, "UNKNOWN_CAO"};
        setAgreement(d, id, call.body().contains("variant") ? call.body().at("variant") : Json());
        d.cao["confirmNeeded"] = false;
        d.cao["expired"] = false;
        return ok(d.cao);
    });
    router.post("/organizations/{orgId}/payroll/cao/confirm", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        PayrollOrgData& d = dataOf(call);
        d.cao["confirmNeeded"] = false;
        return ok(d.cao);
    });
    router.get("/organizations/{orgId}/payroll/cao/jobs", [dataOf](Call& call) {
        // Called for the access check (and the seeding); the answer itself depends on the query
        // alone, not on the organisation's own agreement.
        dataOf(call);
        const std::string cao =
            call.request.query.queryItemValue(QStringLiteral("cao"), QUrl::FullyDecoded).toStdString();
        std::string variant =
            call.request.query.queryItemValue(QStringLiteral("variant"), QUrl::FullyDecoded).toStdString();
        const Json all = options();
        const Json* option = findOption(all, cao);
        if (!option)
            throw ApiError{400, "UNKNOWN_CAO"};
        Json out{{"jobs", Json()},
                 {"variants", Json()},
                 {"variant", Json()},
                 {"priorExperience", cao == "HORECA_2025_2026"}};
        if (option->contains("variants")) {
            out["variants"] = option->at("variants");
            // An empty or unknown variant falls back to the first key of the object, and the
            // answer names the one used, so the caller can tell which variant the jobs belong to.
            if (!out["variants"].contains(variant))
                variant = out["variants"].begin().key();
            out["variant"] = variant;
        }
        out["jobs"] = jobsOf(cao, variant);
        return ok(out);
    });
    router.post("/organizations/{orgId}/payroll/employees/{employeeId}/profile", [dataOf](Call& call) {
        call.requireRole({"OWNER"});
        PayrollOrgData& d = dataOf(call);
        const std::string id = call.param("employeeId").toStdString();
        for (Json& e : d.employees)
            if (e.value("id", std::string()) == id) {
                const Json& b = call.body();
                // A key left out of the body gives null, and all five fields are written, so a
                // caller must send the complete profile: leaving out caoJob clears the stored job.
                const auto take = [&b](const char* key) { return b.contains(key) ? b.at(key) : Json(); };
                e["hirer_name"] = take("hirerName");
                e["hirer_cao"] = take("hirerCao");
                e["hirer_cao_variant"] = take("hirerVariant");
                e["cao_job"] = take("caoJob");
                e["prior_experience_years"] = take("priorExperienceYears");
                return ok(e);
            }
        throw ApiError{404, "NOT_FOUND"};
    });
}

} // namespace localservice
