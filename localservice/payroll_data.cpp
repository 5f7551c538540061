/*
 * Makes a demo employer's payroll as JSON, worked out afresh on each call from the employees,
 * dates and inputs handed in. The employees come first; their usual hours, derived from contract
 * and month, feed the payslips, the sick pay and the questions about past wages. A month is passed
 * as its first day, time is in minutes and money in whole cents, with integer division dropping
 * fractions. Months, slips, sick cases and submissions refer to an employee by id, so those ids
 * must stay the same between calls. Nothing is stored here: the caller keeps the results and
 * supplies the run and slip numbers.
 */
#include "payroll_data.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>

namespace localservice::payroll_data {

namespace {

std::string isoOf(const QDate& day) {
    return toStd(day.toString(Qt::ISODate));
}

// Only the first ten characters are read, so "2025-03-01T09:00" gives 1 March. Null or unreadable
// text gives an invalid date, which callers must test with isValid.
QDate dayOf(const Json& value) {
    return value.is_string() ? QDate::fromString(fromStd(value.get<std::string>()).left(10), Qt::ISODate)
                             : QDate();
}

std::string textOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing key, a text or a fraction gives 0.
std::int64_t integerOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

QDate lastOfMonth(const QDate& first) {
    return QDate(first.year(), first.month(), first.daysInMonth());
}

std::string monthOf(const QDate& first) {
    return toStd(first.toString(QStringLiteral("yyyy-MM")));
}

// Monday to Friday from `first` to `last`.
int workingDays(const QDate& first, const QDate& last) {
    // Both ends count, and a range that ends before it starts gives 0. Public holidays are counted
    // like other weekdays.
    int days = 0;
    for (QDate d = first; d <= last; d = d.addDays(1))
        days += d.dayOfWeek() <= 5 ? 1 : 0;
    return days;
}

// The days of the month `employee` was employed: first and last.
std::pair<QDate, QDate> employedDays(const Json& employee, const QDate& first) {
    // Someone not employed in the month at all gets a first day after the last one, so callers
    // must compare the two before using them. A start on 15 January 2025 gives 15 to 31 January.
    QDate from = first;
    QDate to = lastOfMonth(first);
    const QDate start = dayOf(employee.value("start_on", Json()));
    const QDate end = dayOf(employee.value("end_on", Json()));
    if (start.isValid() && start > from)
        from = start;
    if (end.isValid() && end < to)
        to = end;
    return {from, to};
}

Json demoEmployee(const char* id, const char* name, const char* job, std::int64_t wage, const char* status,
                  const QDate& start, const char* bsn) {
    Json e{{"id", id},         {"full_name", name},       {"job_title", job}, {"hourly_wage_cents", wage},
           {"status", status}, {"start_on", isoOf(start)}};
    // An absent number becomes null, and has_bsn is set from the same pointer so that the two
    // agree.
    e["bsn"] = bsn ? Json(bsn) : Json();
    e["has_bsn"] = bsn != nullptr;
    return e;
}

// The Dutch public holidays of `year` that fall on a fixed or an Easter day.
std::vector<QDate> publicHolidays(int year) {
    // Easter Sunday (the anonymous Gregorian computation).
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    // For 2025 this runs: a = 11, b = 20, c = 25, then g = 6, h = 23, l = 6 and m = 0. The sum h +
    // l + 114 is 143, which gives month 143 / 31 = 4 and day 143 % 31 + 1 = 20, so 20 April.
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const QDate easter(year, (h + l - 7 * m + 114) / 31, ((h + l - 7 * m + 114) % 31) + 1);
    QDate kingsDay(year, 4, 27);
    // On a Sunday the day moves to the Saturday before: in 2025 it is 26 April.
    if (kingsDay.dayOfWeek() == 7)
        kingsDay = kingsDay.addDays(-1);
    // Counted from Easter Sunday: Easter Monday is 1 day on, Ascension Day 39 and Whit Monday 50.
    return {QDate(year, 1, 1),  easter.addDays(1),   kingsDay,           easter.addDays(39),
            easter.addDays(50), QDate(year, 12, 25), QDate(year, 12, 26)};
}

// A net amount that looks like a month's pay of `employee` in the month of
// `first` (its usual hours at its wage, less a fixed share for tax).
std::int64_t usualNet(const Json& employee, const QDate& first) {
    // Multiplied before dividing, to keep the cents. In February 2025, e-1 has 7680 minutes at
    // 1650 cents, so 211200 gross, and 192192 remains after the 9 percent.
    const std::int64_t gross = usualMinutes(employee, first) * integerOf(employee, "hourly_wage_cents") / 60;
    return gross - gross * 9 / 100;
}

// Takes a positive amount and writes it as negative, since the money leaves the account.
Json paymentLine(const QDate& date, const Json& employee, std::int64_t cents) {
    return Json{
        {"date", isoOf(date)}, {"name", employee.value("full_name", Json())}, {"amountCents", -cents}};
}

} // namespace

Json employees(std::int64_t orgId, const QDate& today) {
    const QDate thisMonth(today.year(), today.month(), 1);
    // Left at the end of the month nine months ago (this year, or the end of
    // the last one).
    const QDate leftOn = thisMonth.addMonths(-9).addDays(-1);
    Json list = Json::array({
        demoEmployee("e-1", "Lotte Bakker", "Bakker", 1650, "ACTIVE", QDate(2024, 3, 1), "123456782"),
        demoEmployee("e-2", "Ahmed El Amrani", "Verkoper", 1550, "ACTIVE", QDate(2025, 1, 15), nullptr),
        demoEmployee("e-3", "Sem de Jong", "Hulp", 1400, "DRAFT", today.addDays(14), nullptr),
        demoEmployee("e-4", "A. de Vries", "Bezorger", 1450, "ENDED", QDate(2023, 6, 1), "111222333"),
    });
    // These arrays go by position in the list above: a new employee needs an entry in each of
    // them, and moving one shifts its details.
    const char* const terms[] = {"INDEFINITE", "FIXED", "FIXED", "INDEFINITE"};
    const char* const types[] = {"PART_TIME", "ZERO_HOURS", "PART_TIME", "PART_TIME"};
    // Weekly hours in minutes. The 0 of the on-call worker means no agreed hours, and
    // transitionPaymentCents tests for it.
    const std::int64_t weekly[] = {32 * 60, 0, 20 * 60, 24 * 60};
    const char* const emails[] = {"lotte@example.nl", nullptr, nullptr, "a.devries@example.org"};
    // What the payroll holds of each; the on-call worker's details are asked
    // for by an open question.
    const char* const births[] = {"1994-06-21", nullptr, "2006-09-02", "1987-11-30"};
    const char* const homes[] = {"Lindenlaan 14, 3551 BK Utrecht", nullptr, "Zonstraat 3, 3514 CB Utrecht",
                                 "Kade 77, 3521 AB Utrecht"};
    for (size_t i = 0; i < list.size(); ++i) {
        Json& e = list[i];
        e["apply_tax_credit"] = true;
        e["term_type"] = terms[i];
        e["employment_type"] = types[i];
        e["weekly_minutes"] = weekly[i];
        e["email"] = emails[i] ? Json(emails[i]) : Json();
        e["birth_date"] = births[i] ? Json(births[i]) : Json();
        e["home_address"] = homes[i] ? Json(homes[i]) : Json();
        // Only the fourth employee has left. With today in October 2025, leftOn is 31 December
        // 2024.
        e["end_on"] = i == 3 ? Json(isoOf(leftOn)) : Json();
        e["hirer_name"] = nullptr;
        e["hirer_cao"] = nullptr;
        e["hirer_cao_variant"] = nullptr;
        e["cao_job"] = nullptr;
        e["prior_experience_years"] = 0;
    }
    // For the agency the on-call worker is placed with a hirer; for other organisations the hirer
    // fields stay null.
    if (orgId == kAgencyOrg) {
        list[1]["hirer_name"] = "Hotel Zeezicht";
        list[1]["hirer_cao"] = "HORECA_2025_2026";
        list[1]["cao_job"] = "Kok";
        list[1]["prior_experience_years"] = 3;
    }
    return list;
}

// Both ends count, and a missing start or end sets no limit. Apart from DRAFT the status plays no
// part, so an ENDED employee still belongs to the months up to its end date.
bool employedIn(const Json& employee, const QDate& first, const QDate& last) {
    if (textOf(employee, "status") == "DRAFT")
        return false;
    const QDate start = dayOf(employee.value("start_on", Json()));
    const QDate end = dayOf(employee.value("end_on", Json()));
    if (start.isValid() && start > last)
        return false;
    return !(end.isValid() && end < first);
}

// A full month's minutes, cut down to the share of working days employed and then to whole
// quarters. January 2025 has 23 working days, so 1920 weekly minutes make 1920 * 23 / 5 = 8832,
// rounded down to 8820, or 147 hours.
std::int64_t usualMinutes(const Json& employee, const QDate& first) {
    const auto [from, to] = employedDays(employee, first);
    if (from > to)
        return 0;
    const int employed = workingDays(from, to);
    // Divides the result below, so it is kept at 1 or more.
    const int all = std::max(1, workingDays(first, lastOfMonth(first)));
    std::int64_t monthly = 0;
    if (textOf(employee, "employment_type") == "ZERO_HOURS") {
        // On call: between 40 and 88 hours, the same for the same month.
        const std::string key = textOf(employee, "id") + monthOf(first);
        std::size_t spread = 0;
        for (char c : key)
            spread = spread * 31 + std::size_t(static_cast<unsigned char>(c));
        // The remainder runs from 0 to 12, so the hours go from 40 to 88 in steps of four. This is
        // still a full month: a late start or early end shortens it below.
        monthly = (40 + std::int64_t(spread % 13) * 4) * 60;
    } else {
        // The weekly hours over the weeks of the month's working days.
        monthly = integerOf(employee, "weekly_minutes") * all / 5;
    }
    // Whole quarters of an hour.
    return monthly * employed / all / 15 * 15;
}

// The kilometres of a whole month; calculate scales them down when fewer hours were worked.
std::int64_t usualKilometres(const Json& employee) {
    return textOf(employee, "id") == "e-1" ? 240 : 0;
}

namespace {

// The minutes of `employee`'s usual hours in the month of `first` that fall
// on the days it was sick (whole quarters of an hour).
std::int64_t sickMinutesIn(const Json& employee, const QDate& first,
                           const std::vector<std::pair<QDate, QDate>>& sick) {
    const auto [from, to] = employedDays(employee, first);
    const int employed = from <= to ? workingDays(from, to) : 0;
    // Leaves before the division by the days employed.
    if (employed == 0 || sick.empty())
        return 0;
    int sickDays = 0;
    // Weekends are skipped here as in workingDays, so the sick days can't outnumber the days
    // employed.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        for (const auto& [start, end] : sick)
            if (d >= start && d <= end) {
                ++sickDays;
                // A day covered by two overlapping periods counts once.
                break;
            }
    }
    // Three sick days out of 23 on 8820 usual minutes give 1150, rounded down to 1140.
    return usualMinutes(employee, first) * sickDays / employed / 15 * 15;
}

} // namespace

// Makes one slip for each employee employed in the month, then adds the slips up into the run's
// totals. The inputs are looked up by employee id; where one has no entry, the usual figures stand
// in. nextId is called once for each slip and once more for the run.
Json calculate(const Json& employees, const QDate& first, const char* status, const MonthInputs& inputs,
               const std::function<std::string()>& nextId) {
    const QDate last = lastOfMonth(first);
    Json slips = Json::array();
    std::int64_t gross = 0, holiday = 0, tax = 0, travel = 0, net = 0, accrued = 0;
    for (const Json& e : employees) {
        if (!employedIn(e, first, last))
            continue;
        const std::string id = textOf(e, "id");
        const auto sickDays = inputs.sickDays.find(id);
        const std::int64_t sickMinutes =
            sickDays == inputs.sickDays.end() ? 0 : sickMinutesIn(e, first, sickDays->second);
        // Recorded hours are the hours worked; without them the usual hours
        // of the days not sick.
        const std::int64_t usual = usualMinutes(e, first);
        // Being present is what counts: a recorded 0 means no hours worked and doesn't fall back
        // to the usual hours.
        const auto recorded = inputs.minutes.find(id);
        const std::int64_t worked = recorded != inputs.minutes.end()
                                        ? recorded->second
                                        : std::max<std::int64_t>(0, usual - sickMinutes);
        // The slip's hours include the sick ones. Recorded hours are not lowered for sickness; the
        // sick minutes come on top.
        const std::int64_t minutes = worked + sickMinutes;
        // Travel entered for the month, or the usual travel of the hours
        // worked.
        const auto km = inputs.kilometres.find(id);
        // Usual travel follows the part of the usual hours worked: 6300 of 8820 minutes turn 240
        // km into 171. The minimum keeps extra hours from adding travel, and the test on usual
        // prevents a division by zero.
        const std::int64_t kilometres = km != inputs.kilometres.end() ? km->second
                                        : usual > 0 ? usualKilometres(e) * std::min(worked, usual) / usual
                                                    : 0;
        const std::int64_t hourly = integerOf(e, "hourly_wage_cents");
        const std::int64_t wage = hourly * worked / 60;
        // The rate is taken on the first of the month, so a birthday later in the month counts
        // from the next one.
        const std::int64_t sickPay = sickHourCents(e, first) * sickMinutes / 60;
        // The holiday allowance builds up on what is paid for the hours.
        std::int64_t h = 0;
        // Three cases: 8 percent of this month's pay, 8 percent of a whole year's at once, or
        // nothing when holidayPaid is off.
        if (inputs.holidayPaid && inputs.holidayMonthly) {
            h = (wage + sickPay) * 8 / 100;
        } else if (inputs.holidayPaid) {
            // The year is this month as calculated plus the eleven before it. Those are estimated
            // from usual hours at today's wage, not read from earlier runs. Months before the
            // start date add 0, so a newcomer gets less.
            std::int64_t year = wage + sickPay;
            for (int back = 1; back < 12; ++back)
                year += hourly * usualMinutes(e, first.addMonths(-back)) / 60;
            h = year * 8 / 100;
        }
        const std::int64_t g = wage + sickPay + h;
        // Nine percent of everything including the holiday allowance, rounded down. Travel is
        // added afterwards, untaxed: a gross of 242550 gives 21829 tax and 220721 net before
        // travel.
        const std::int64_t t = g * 9 / 100;
        const std::int64_t r = kilometres * inputs.travelRateCents;
        const std::int64_t n = g - t + r;
        // The id and full name must be present, as at() throws without them; a missing bsn becomes
        // null.
        slips.push_back(
            Json{{"id", "slip-" + nextId()},
                 {"employee_id", e.at("id")},
                 {"full_name", e.at("full_name")},
                 {"bsn", e.value("bsn", Json())},
                 {"minutes", minutes},
                 {"sick_minutes", sickMinutes},
                 {"snapshot", {{"hours", toStd(QString::number(double(minutes) / 60.0, 'f', 2))}}},
                 {"wage_cents", wage},
                 {"sick_cents", sickPay},
                 {"holiday_cents", h},
                 {"gross_cents", g},
                 {"tax_cents", t},
                 {"travel_cents", r},
                 {"net_cents", n}});
        // Sums of the amounts already rounded on the slips, so the run agrees with its slips to
        // the cent.
        gross += g;
        holiday += h;
        tax += t;
        travel += r;
        net += n;
        // What builds up this month, counted whether or not any allowance is paid out, and without
        // counting the allowance itself as pay.
        accrued += (wage + sickPay) * 8 / 100;
    }
    // The shares are in hundredths of a percent of the total gross: 264 means 2.64 percent, so a
    // gross of 242550 gives 6403. Only the whk share comes from the inputs.
    Json totals{{"month", monthOf(first)},
                {"gross", gross},
                {"holidayPaid", holiday},
                {"wageTax", tax},
                {"travel", travel},
                {"net", net},
                {"awf", gross * 264 / 10000},
                {"aof", gross * 628 / 10000},
                {"whk", gross * inputs.whkBp / 10000},
                {"wko", gross * 50 / 10000},
                {"zvw", gross * 610 / 10000},
                {"holidayAccrued", accrued}};
    return Json{{"id", "run-" + nextId()}, {"status", status}, {"totals", totals}, {"slips", slips}};
}

// The months of this year that are over, without the current one. On 10 March 2025 that is January
// and February; in January it is all twelve of the year before, so the list isn't empty.
std::vector<QDate> calculatedMonths(const QDate& today) {
    const QDate thisMonth(today.year(), today.month(), 1);
    const int year = today.month() == 1 ? today.year() - 1 : today.year();
    std::vector<QDate> months;
    for (QDate m(year, 1, 1); m < thisMonth && m.year() == year; m = m.addMonths(1))
        months.push_back(m);
    return months;
}

// Walks the runs from last to first, so with runs stored in month order the newest slip comes
// first. Reversed runs are left out; other states are shown with their status.
Json employeeSlips(const Json& runs, const std::string& employeeId) {
    Json out = Json::array();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const std::string status = textOf(*run, "status");
        if (status == "REVERSED")
            continue;
        for (const Json& slip : run->value("slips", Json::array())) {
            if (textOf(slip, "employee_id") != employeeId)
                continue;
            Json s{{"id", slip.at("id")},
                   {"month", run->at("totals").value("month", Json())},
                   {"status", status},
                   {"gross_cents", slip.value("gross_cents", Json())},
                   {"net_cents", slip.value("net_cents", Json())}};
            s["hours"] = double(integerOf(slip, "minutes")) / 60.0;
            out.push_back(s);
        }
    }
    return out;
}

// Only POSTED runs count. The year is matched with its dash at the very start of the month text,
// so "2025-" fits "2025-03".
bool postedIn(const Json& runs, const std::string& employeeId, int year) {
    const std::string prefix = std::to_string(year) + "-";
    for (const Json& run : runs) {
        if (textOf(run, "status") != "POSTED" ||
            run.at("totals").value("month", std::string()).rfind(prefix, 0) != 0)
            continue;
        for (const Json& slip : run.value("slips", Json::array()))
            if (textOf(slip, "employee_id") == employeeId)
                return true;
    }
    return false;
}

// One open case, for the first active on-call worker, that began yesterday. Without such a worker
// the list is empty.
Json sickCases(const Json& employees, const QDate& today) {
    Json cases = Json::array();
    for (const Json& e : employees) {
        if (textOf(e, "employment_type") != "ZERO_HOURS" || textOf(e, "status") != "ACTIVE")
            continue;
        const QDate start = today.addDays(-1);
        const auto step = [](const char* code, const char* nl, const char* en, const char* ar,
                             const QDate& due) {
            return Json{{"code", code}, {"nl", nl},          {"en", en},
                        {"ar", ar},     {"due", isoOf(due)}, {"done", nullptr}};
        };
        // Deadlines count from the first sick day: for 9 June 2025 they are 16 June, 21 July and
        // 30 March 2026.
        Json steps = Json::array(
            {step("REPORT_OCCUPATIONAL_DOCTOR", "Ziekmelding bij de arbodienst",
                  "Report to the occupational health service", "الإبلاغ لخدمة الصحة المهنية",
                  start.addDays(7)),
             step("PROBLEM_ANALYSIS", "Probleemanalyse door de bedrijfsarts",
                  "Problem analysis by the company doctor", "تحليل المشكلة من طبيب الشركة",
                  start.addDays(42)),
             step("UWV_42_WEEKS", "Ziekmelding bij UWV in week 42", "Sickness report to UWV in week 42",
                  "إبلاغ UWV بالمرض في الأسبوع 42", start.addDays(7 * 42))});
        steps[0]["done"] = isoOf(today);
        cases.push_back(Json{{"id", "sc-1"},
                             {"employee_id", e.at("id")},
                             {"starts_on", isoOf(start)},
                             {"ends_on", nullptr},
                             {"cause", "ILLNESS"},
                             {"steps", steps}});
        // Stopping at one case also keeps the fixed id "sc-1" unique.
        break;
    }
    return cases;
}

// Collects the sick periods per employee, cut to the month, in the form calculate takes as input.
// A case from 28 January 2025 without an end gives 28 to 31 January for that month and all of
// February for the next.
std::map<std::string, std::vector<std::pair<QDate, QDate>>> sickDaysIn(const Json& cases,
                                                                       const QDate& first) {
    std::map<std::string, std::vector<std::pair<QDate, QDate>>> out;
    const QDate last = lastOfMonth(first);
    for (const Json& c : cases) {
        const QDate start = dayOf(c.value("starts_on", Json()));
        QDate end = dayOf(c.value("ends_on", Json()));
        // An open case is taken to last to the end of the month, including days still to come.
        if (!end.isValid())
            end = last;
        const std::string id = textOf(c, "employee_id");
        if (!start.isValid() || id.empty() || start > last || end < first)
            continue;
        // Periods of the same employee may overlap here; sickMinutesIn counts a shared day once.
        out[id].push_back({std::max(start, first), std::min(end, last)});
    }
    return out;
}

std::int64_t statutoryMinimumCents(int age) {
    static const std::int64_t byAge[] = {432, 497, 569, 720, 864, 1152}; // 15 .. 20
    // The two tests keep the index between 0 and 5. Age 18 reads entry 3, which is 720; below 15
    // the first entry applies.
    if (age >= 21)
        return 1440;
    if (age < 15)
        return byAge[0];
    return byAge[age - 15];
}

// Seventy percent of the wage, raised to the minimum for the age but not above the wage itself.
// For an adult at 1650, 70 percent is 1155, so 1440 is paid; at 1400 the full 1400 is paid.
std::int64_t sickHourCents(const Json& employee, const QDate& on) {
    const std::int64_t wage = integerOf(employee, "hourly_wage_cents");
    const QDate birth = dayOf(employee.value("birth_date", Json()));
    // Without a birth date the adult minimum applies.
    int age = 21;
    if (birth.isValid()) {
        age = on.year() - birth.year();
        // The birthday is built from the first of its month plus days, because 29 February doesn't
        // exist every year: in 2025 it then falls on 1 March.
        if (QDate(on.year(), birth.month(), 1).addDays(birth.day() - 1) > on)
            --age;
    }
    return std::max(wage * 70 / 100, std::min(wage, statutoryMinimumCents(age)));
}

// A third of a month's wage for each year of service, by the day. With 1920 weekly minutes at 1650
// cents a month is 228800, so 730 days give 152533. Invalid dates, or an end not after the start,
// give 0.
std::int64_t transitionPaymentCents(const Json& employee, const QDate& start, const QDate& end) {
    if (!start.isValid() || !end.isValid() || end <= start)
        return 0;
    const std::int64_t days = start.daysTo(end);
    // A month's wage: the contract's weekly hours, or an on-call worker's
    // usual month.
    const std::int64_t weekly = integerOf(employee, "weekly_minutes");
    // The 64 hours are the middle of the 40 to 88 that usualMinutes gives an on-call worker.
    const std::int64_t monthlyMinutes = weekly > 0 ? weekly * 52 / 12 : 64 * 60;
    const std::int64_t monthly = integerOf(employee, "hourly_wage_cents") * monthlyMinutes / 60;
    return monthly * days / 365 / 3;
}

Json holidayWork(const Json& employees, const QDate& today) {
    std::vector<QDate> worked;
    // Last year is included so that two past holidays can be found early in the year too: on 5
    // January 2026 they are 1 January and 26 December.
    for (int year : {today.year(), today.year() - 1})
        for (const QDate& day : publicHolidays(year))
            if (day < today)
                worked.push_back(day);
    // Newest first, as the rows below take the two latest.
    std::sort(worked.begin(), worked.end(), std::greater<>());
    Json rows = Json::array();
    for (const Json& e : employees) {
        if (textOf(e, "employment_type") != "PART_TIME" || textOf(e, "status") != "ACTIVE")
            continue;
        std::vector<QDate> days;
        for (const QDate& day : worked)
            if (employedIn(e, day, day))
                days.push_back(day);
        // One row stays open and one is settled, so a single holiday isn't enough; the next
        // employee is tried.
        if (days.size() < 2)
            continue;
        rows.push_back(Json{{"employee_id", e.at("id")},
                            {"holiday_date", isoOf(days[0])},
                            {"deadline", isoOf(days[0].addMonths(6))},
                            {"given_on", nullptr}});
        // The day off was given two weeks later, but no later than yesterday: on 5 January 2026,
        // for 26 December, that makes 4 January instead of 9 January.
        rows.push_back(Json{{"employee_id", e.at("id")},
                            {"holiday_date", isoOf(days[1])},
                            {"deadline", isoOf(days[1].addMonths(6))},
                            {"given_on", isoOf(std::min(days[1].addDays(14), today.addDays(-1)))}});
        break;
    }
    return rows;
}

// The first active employee gets a waiting and an adjusted day, the second a waiting week and a
// rejected day. The recorded map holds the minutes already booked, under id, kind and date.
Submissions hourSubmissions(const Json& employees, const QDate& today) {
    Submissions out;
    const auto submission = [](const std::string& id, const Json& e, std::int64_t minutes, const char* kind,
                               const QDate& from, const char* status) {
        return Json{{"id", id},
                    {"employee_id", e.at("id")},
                    {"full_name", e.at("full_name")},
                    {"minutes", minutes},
                    {"period_kind", kind},
                    {"from_date", isoOf(from)},
                    {"note", nullptr},
                    {"existingMinutes", nullptr},
                    {"status", status},
                    {"approved_minutes", nullptr},
                    {"decision_note", nullptr}};
    };
    // A working day of this month before today (today on the first).
    QDate lastDay = today.addDays(-1);
    while (lastDay.dayOfWeek() > 5)
        lastDay = lastDay.addDays(-1);
    // Stepping back over a weekend can leave the month: on Monday 2 June 2025 it lands on Friday
    // 30 May, so today is used.
    if (lastDay.month() != today.month() || lastDay.year() != today.year())
        lastDay = today;
    // Back to this week's Monday, then seven days more: Wednesday 11 June 2025 gives Monday 2
    // June.
    const QDate lastWeek = today.addDays(-(today.dayOfWeek() - 1) - 7);
    int n = 0;
    for (const Json& e : employees) {
        if (textOf(e, "status") != "ACTIVE")
            continue;
        const std::string id = textOf(e, "id");
        if (n == 0) {
            Json waiting = submission("hs-1", e, 450, "DAY", lastDay, "SUBMITTED");
            waiting["note"] = "Langer gebleven voor de bestellingen";
            waiting["existingMinutes"] = 480;
            // Must match existingMinutes above: the same day seen from the booked side.
            out.recorded[id + "|DAY|" + isoOf(lastDay)] = 480;
            Json adjusted = submission("hs-3", e, 450, "DAY", today.addDays(-16), "ADJUSTED");
            adjusted["approved_minutes"] = 480;
            adjusted["decision_note"] = "Inclusief de pauze";
            // An adjusted day is booked with the approved minutes, not the 450 asked for.
            out.recorded[id + "|DAY|" + isoOf(today.addDays(-16))] = 480;
            out.list.push_back(waiting);
            out.list.push_back(adjusted);
        } else {
            // Neither of these two adds to recorded: one is undecided, the other refused.
            out.list.push_back(submission("hs-2", e, 1920, "WEEK", lastWeek, "SUBMITTED"));
            Json rejected = submission("hs-4", e, 600, "DAY", today.addDays(-17), "REJECTED");
            rejected["decision_note"] = "Die dag was de winkel dicht";
            out.list.push_back(rejected);
            break;
        }
        ++n;
    }
    // The waiting ones first, as the service lists them.
    std::stable_sort(out.list.begin(), out.list.end(), [](const Json& a, const Json& b) {
        // Two waiting ones compare as equal, so the stable sort keeps their order: hs-1, hs-3,
        // hs-2, hs-4 becomes hs-1, hs-2, hs-3, hs-4.
        return textOf(a, "status") == "SUBMITTED" && textOf(b, "status") != "SUBMITTED";
    });
    return out;
}

// Each key joins the kind of question with its subject, an employee id, a month or a list name, so
// the same question keeps its key from call to call.
Json wageQuestions(const Json& employees) {
    Json out = Json::array();
    const auto add = [&out](const std::string& key, const char* kind, Json facts, Json options) {
        out.push_back(
            Json{{"key", key}, {"kind", kind}, {"facts", std::move(facts)}, {"options", std::move(options)}});
    };
    // These point into the caller's list, which must stay unchanged while they are used.
    const Json* onCall = nullptr;
    const Json* fixed = nullptr;
    for (const Json& e : employees) {
        if (textOf(e, "status") != "ACTIVE")
            continue;
        if (!onCall && textOf(e, "employment_type") == "ZERO_HOURS")
            onCall = &e;
        if (!fixed && textOf(e, "employment_type") == "PART_TIME")
            fixed = &e;
    }
    // The details an employed person still lacks.
    if (onCall) {
        // Birth date and address are listed without looking at the record, in line with the nulls
        // employees() gives the on-call worker; only BSN depends on it.
        Json missing = Json::array({"BIRTH_DATE"});
        if (!onCall->value("has_bsn", false))
            missing.push_back("BSN");
        missing.push_back("ADDRESS");
        add("employee-details:" + textOf(*onCall, "id"), "EMPLOYEE_DETAILS",
            Json{{"name", onCall->at("full_name")}, {"employeeId", onCall->at("id")}, {"missing", missing}},
            Json::array({"SAVE"}));
    }
    if (fixed)
        add("payout-account:" + textOf(*fixed, "id"), "PAYOUT_ACCOUNT",
            Json{{"name", fixed->at("full_name")}, {"accountHolder", "L. Bakker-Smit"}},
            Json::array({"YES", "NO"}));
    // Wages paid in the books' first year, before the payroll ran here; and
    // wages of the month before the books start, paid after it.
    const QDate booksStart(2025, 1, 1);
    const QDate noPayroll(2025, 2, 1);
    Json paid = Json::array();
    for (const Json& e : employees)
        if (employedIn(e, noPayroll, lastOfMonth(noPayroll)))
            paid.push_back(paymentLine(lastOfMonth(noPayroll), e, usualNet(e, noPayroll)));
    // With nobody employed that month there is nothing to ask.
    if (!paid.empty())
        add("wages-no-payroll:" + monthOf(noPayroll), "WAGES_NO_PAYROLL",
            Json{{"month", monthOf(noPayroll)}, {"lines", paid}},
            Json::array({"PAYROLL_FROM_PAYMENTS", "LATER"}));
    // December 2024, with its lines dated 3 January 2025. The on-call worker starts on 15 January
    // and so has no line here.
    const QDate owed = booksStart.addMonths(-1);
    Json late = Json::array();
    for (const Json& e : employees)
        if (employedIn(e, owed, lastOfMonth(owed)))
            late.push_back(paymentLine(booksStart.addDays(2), e, usualNet(e, owed)));
    if (!late.empty())
        add("wages-before-start:" + monthOf(owed), "WAGES_BEFORE_START",
            Json{{"month", monthOf(owed)}, {"lines", late}}, Json::array({"OWED_AT_START", "LATER"}));
    // A wage list of the first months of the books: the employees of those
    // months by their ids, and one person the list would make an employee.
    Json months = Json::array();
    for (const QDate& m : {QDate(2025, 1, 1), QDate(2025, 2, 1)}) {
        Json rows = Json::array();
        for (const Json& e : employees) {
            if (!employedIn(e, m, lastOfMonth(m)))
                continue;
            // A row carries either a net amount or hours: the on-call worker a net text, the
            // others whole hours, such as 147 for e-1 in January 2025.
            Json row{{"name", e.at("full_name")}, {"employeeId", e.at("id")}};
            if (textOf(e, "employment_type") == "ZERO_HOURS")
                // As the uploaded Dutch wage list writes it ("641,89"): the
                // card shows the service's text as it is.
                row["net"] = toStd(QString::number(double(usualNet(e, m)) / 100.0, 'f', 2)
                                       .replace(QLatin1Char('.'), QLatin1Char(',')));
            else
                row["hours"] = usualMinutes(e, m) / 60;
            rows.push_back(row);
        }
        // A row without an employeeId is someone not yet in the payroll; the name must be the same
        // as in newPeople below.
        if (m.month() == 2)
            rows.push_back(Json{{"name", "Noor Visser"}, {"hours", 12}});
        months.push_back(Json{{"month", monthOf(m)}, {"posted", m.month() == 1}, {"rows", rows}});
    }
    add("wage-list:loonlijst-q1", "WAGE_LIST",
        Json{{"source", "loonlijst-Q1-2025.xlsx"},
             {"months", months},
             {"newPeople", Json::array({"Noor Visser"})}},
        Json::array({"APPLY", "IGNORE"}));
    return out;
}

// Reads a typed amount into cents, or nothing when it is empty, negative or in neither form.
// "1.234,56" gives 123456, "1.234" gives 123400 and "1.23" gives 123.
std::optional<std::int64_t> dutchCents(const std::string& typed) {
    QString text = fromStd(typed).trimmed();
    // Inner spaces go too, so "1 234,50" reads as 1234,50.
    text.remove(QLatin1Char(' '));
    static const QRegularExpression dutch(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})*(,[0-9]{1,2})?$"));
    static const QRegularExpression plain(QStringLiteral("^[0-9]+([.,][0-9]{1,2})?$"));
    if (dutch.match(text).hasMatch()) {
        // Only in the Dutch form is a dot a thousands mark; in the plain form it separates the
        // cents and must stay.
        text.remove(QLatin1Char('.'));
    } else if (!plain.match(text).hasMatch()) {
        return std::nullopt;
    }
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double euros = text.toDouble(&ok);
    if (!ok || !std::isfinite(euros))
        return std::nullopt;
    // Rounded, not cut off: 19.99 * 100 comes out just under 1999 as a double.
    return std::llround(euros * 100);
}

} // namespace localservice::payroll_data
