#pragma once
// The money text of the payroll screens and the other VAT filings:
// "€ 1.234,56", with a space after the euro sign and full stops between the
// thousands.
#include "core/json.h"

#include <QString>

#include <cstdint>

namespace kwantel::payroll {

// Any value: a number is rounded to whole cents (halves away from zero); a
// text that reads as a whole number is taken as it is; anything else,
// nothing included, counts as 0. "-€ 0,05" for a negative amount.
QString euroCents(const Json& value);
QString euroCents(std::int64_t cents);
// The cents `euroCents` shows for `value`.
std::int64_t centsOf(const Json& value);

} // namespace kwantel::payroll
