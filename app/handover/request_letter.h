#pragma once
// The letter that asks the previous accountant for the closing figures once
// the first day with Kwantel is saved, and the date arithmetic it needs.
#include "core/l10n.h"

#include <QString>

namespace kwantel::main {

// Whether `date` is an existing calendar day written exactly as
// "YYYY-MM-DD" (no other widths, no trailing text, no 30 February).
bool isStrictDate(const QString& date);

// The calendar day before `date` as "YYYY-MM-DD"; throws a Failure with a
// message for the user when `date` is not a strict date.
QString dayBefore(const QString& date);

// The letter in `language`: the cut-over date once, the day before it twice.
// Throws like dayBefore.
QString accountantRequestText(const QString& date, AppLanguage language);

} // namespace kwantel::main
