#pragma once
// The program's one form of money, "€ 1.234,56" (a space after the euro
// sign, full stops between the thousands, a decimal comma and two cent
// digits), and its one form of percentages and rates ("12,5%"): every
// amount and rate the program writes itself goes through here, in every
// language. (`main::euro`, "€1234,56", is the short form some screens ask
// for by name.)
#include "core/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kwantel::payroll {

// Any value: a number is rounded to whole cents (halves away from zero); a
// text that reads as a whole number is taken as it is; anything else,
// nothing included, counts as 0. "-€ 0,05" for a negative amount.
QString euroCents(const Json& value);
QString euroCents(std::int64_t cents);
// The cents `euroCents` shows for `value`.
std::int64_t centsOf(const Json& value);

} // namespace kwantel::payroll

namespace kwantel::amounts {

// An amount in euros as the service writes it in a decimal text or number
// ("14.4", "21.51", 412) in the money form: "€ 14,40", "€ 21,51",
// "€ 412,00". A value that is no amount of whole cents ("12.345", "n/a")
// keeps its own text after "€ ", with its decimal point as a comma.
QString euroDecimal(const Json& euros);
// An amount the service wrote for people to read or copy, shown as it wrote
// it after "€ " (a VAT box figure, an amount due read from a letter).
QString euroAsWritten(const QString& text);
// The whole cents `euroDecimal` shows, or nothing.
std::optional<std::int64_t> decimalCents(const Json& euros);

// An hourly rate, the one form of every screen: the amount as formatted
// above (`euroCents` or `euroDecimal`), isolated left to right, then "/" and
// the word for an hour: "€ 16,50/uur", "€ 16,50/hour", "€ 16,50/ساعة".
QString perHour(const QString& amount);

// Basis points as a percentage with a decimal comma and at least
// `leastDecimals` decimals (trailing zeros beyond them dropped):
// percent(2500, 1) is "25,0%", percent(1250, 0) "12,5%", percent(177, 2)
// "1,77%", percent(300, 0) "3%".
QString percent(std::int64_t basisPoints, int leastDecimals = 0);
// The same number without the sign, for a field that is typed in percent.
QString percentNumber(std::int64_t basisPoints, int leastDecimals = 0);
// A percentage as the service wrote it (21, "9", 92.5) with a decimal comma
// and "%": "21%", "92,5%".
QString percent(const Json& value);

} // namespace kwantel::amounts
