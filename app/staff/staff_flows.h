#pragma once
// The staff screens' shared texts: the sentence for a failure of the staff
// and payroll endpoints, and the small texts for months, days, ISO dates,
// week starts, hours and submission periods. Every staff screen words its
// failures and shows these values through this one module.
#include "core/json.h"
#include "core/numbers.h"

#include <QDate>
#include <QString>

#include <exception>
#include <functional>

namespace kwantel {
class DateField;
}

namespace kwantel::staff_flows {

// The sentence to show for any failure of a staff or payroll request: the
// service's known refusals in the current language, otherwise the failure's
// printed form without a leading "Exception: ".
QString staffError(const std::exception& error);
// The same, worded again in the language of the moment wherever it stays
// on screen. Call it while the failure is being handled (in its catch).
std::function<QString()> staffErrorWording(const std::exception& error);
// The same for a service code alone (empty when it is not one of the known
// refusals).
QString staffErrorText(const QString& code);

// The name of month 1 to 12 in the current language (empty outside).
QString monthName(int month);
// "March 2026".
QString monthText(const QDate& date);
// "2 March 2026" (day without leading zero), in this order in every language.
QString dayText(const QDate& date);
// "2026-03-05".
QString isoDay(const QDate& date);
// The Monday of the date's week (weeks run Monday to Sunday).
QDate mondayOf(const QDate& date);
// Typed hours ("7,5") as minutes (450). A text that is no positive number
// of hours is refused with "Enter a valid number of hours."; one that reads
// two ways ("1.200") or rounds to no minute says so itself.
numbers::Minutes typedHours(const QString& typed);
// A number of months: "1 maand", "2 maanden" in Dutch, the Arabic singular,
// dual and plural forms, "2 month(s)" in English.
QString monthsText(long long months);
// Minutes as hours with a decimal comma: 450 gives "7,5", 480 gives "8".
QString hoursText(long long minutes);
// The period of an hour submission: DAY gives the day, WEEK "week of" the
// day, anything else the month of `fromDate` ("YYYY-MM-DD"). A date that does
// not read gives the text as it came.
QString periodText(const QString& kind, const QString& fromDate);

// The days an event of an employee can lie on, and what a day outside them
// is told. Every date of an employee's events (hours, sickness, the end of
// the employment) is taken through `employmentDays`, so that none lies
// before the first working day or after a recorded end.
struct DayRange {
    QDate first;
    QDate last; // invalid: no last day
    std::function<QString()> beforeFirst;
    std::function<QString()> afterLast;
    // Whether any day is left (an employment that starts after the last day
    // the event may have leaves none).
    bool empty() const { return first.isValid() && last.isValid() && first > last; }
};
// The employee's first working day (`start_on` up to a "T"); 2026-01-01
// when absent or not a date.
QDate employmentStart(const Json& employee);
// The recorded end of the employment (`end_on`), or an invalid date.
QDate employmentEnd(const Json& employee);
// The days from `earliest` to `latest` (either invalid: open) that lie within
// the employee's employment; a day before its first working day or after its
// recorded end is refused with a sentence that names that day, other days
// outside with `beforeEarliest` / `afterLatest` (the field's own wording
// when not given).
DayRange employmentDays(const Json& employee, QDate earliest, QDate latest,
                        std::function<QString()> beforeEarliest = {},
                        std::function<QString()> afterLatest = {});
// Puts `days` on `field`: its range and the refusals' wording.
void limitField(DateField* field, const DayRange& days);

} // namespace kwantel::staff_flows
