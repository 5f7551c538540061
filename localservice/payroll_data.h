#pragma once
// The payroll of the demo employers, generated from one set of employees so
// that every screen tells the same story: a pay month is calculated from the
// employees employed in it, with the hours recorded for it (or their usual
// hours) and the month's travel; an employee's payslips are its slips of
// those months; the sick cases, the days worked on public holidays, the
// hours employees submitted and the wage questions name the same people.
// Dates count back from `today`: nothing lies after it.
#include "state.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace localservice::payroll_data {

// The organisation whose business is an employment agency.
inline constexpr std::int64_t kAgencyOrg = 102;

// The demo employer's employees on `today`, as the staff list gives them:
// two employed (one on fixed hours; one on call, without a BSN on file), one
// recorded for a start in two weeks and not hired yet, one who left this
// year. Each also holds `weekly_minutes` and `end_on`.
Json employees(std::int64_t orgId, const QDate& today);

// Whether `employee` was employed (hired, not yet left) on some day from
// `first` to `last`.
bool employedIn(const Json& employee, const QDate& first, const QDate& last);

// The usual minutes of `employee` in the month that starts on `first`: its
// weekly hours over the working days it was employed (hours of an on-call
// worker vary by month).
std::int64_t usualMinutes(const Json& employee, const QDate& first);
// The usual travel kilometres of `employee` in a whole month of its usual
// hours (a month of fewer hours worked has as much less travel).
std::int64_t usualKilometres(const Json& employee);

// What the calculation of a month takes besides the employees.
struct MonthInputs {
    // Minutes recorded per employee id (hours entry, approved submissions);
    // an employee without an entry works its usual hours.
    std::map<std::string, std::int64_t> minutes;
    // Travel kilometres per employee id; without an entry, the usual ones.
    std::map<std::string, std::int64_t> kilometres;
    std::int64_t travelRateCents = 23;
    std::int64_t whkBp = 177;
    // The holiday allowance is paid out this month: every month (8% of the
    // month's pay) or once a year (8% of the pay of the twelve months up to
    // this one).
    bool holidayPaid = false;
    bool holidayMonthly = false;
    // The days each employee was sick in the month (first and last, both
    // inclusive), per employee id.
    std::map<std::string, std::vector<std::pair<QDate, QDate>>> sickDays;
};
// The month that starts on `first`, calculated: one slip per employee
// employed in it, and totals that are the slips' sums. A slip's gross is
// the sum of its parts (the hours worked, the sick pay and the holiday
// allowance paid out); its net is the gross less tax, plus the travel
// allowance paid on top.
Json calculate(const Json& employees, const QDate& first, const char* status, const MonthInputs& inputs,
               const std::function<std::string()>& nextId);

// The months the demo has calculated on `today`: this year's months before
// the current one (the whole previous year in January), oldest first.
std::vector<QDate> calculatedMonths(const QDate& today);

// An employee's calculated payslips as its page lists them: its slip in
// every month that is not replaced, the newest first.
Json employeeSlips(const Json& runs, const std::string& employeeId);
// Whether `employeeId` has a slip in a posted month of `year`.
bool postedIn(const Json& runs, const std::string& employeeId, int year);

// The sick cases of the employees: one open case, since yesterday.
Json sickCases(const Json& employees, const QDate& today);
// The days of `cases` that fall in the month that starts on `first`, per
// employee id (an open case runs to the month's end).
std::map<std::string, std::vector<std::pair<QDate, QDate>>> sickDaysIn(const Json& cases, const QDate& first);

// The statutory minimum hourly wage (cents) at `age`; the adult one from 21.
std::int64_t statutoryMinimumCents(int age);
// What `employee` is paid per sick hour: 70% of the hourly wage, but in the
// first year of sickness not below the statutory minimum for its age (the
// adult one while no birth date is on file), and never above the wage.
std::int64_t sickHourCents(const Json& employee, const QDate& on);
// The transition payment of an employment from `start` to `end`: a third of
// a monthly wage per year of service, pro rata to the day; nothing for no
// service.
std::int64_t transitionPaymentCents(const Json& employee, const QDate& start, const QDate& end);
// The days the employees worked on a public holiday, all before today: the
// latest still owes a day off, an earlier one was given.
Json holidayWork(const Json& employees, const QDate& today);

// The hours employed people submitted (two waiting, two reviewed) and the
// minutes recorded for their periods ("employeeId|kind|from").
struct Submissions {
    Json list = Json::array();
    std::map<std::string, std::int64_t> recorded;
};
Submissions hourSubmissions(const Json& employees, const QDate& today);

// The wage questions of the open questions, about these employees: their
// missing details, their payout account, wages paid before the payroll ran
// and a wage list. Each is {key, kind, facts, options}.
Json wageQuestions(const Json& employees);

// A net amount as the service reads one, in Dutch ("1.234,56", "300,00",
// "300"; a point before decimals is taken too): whole cents, or nothing.
std::optional<std::int64_t> dutchCents(const std::string& text);

} // namespace localservice::payroll_data
