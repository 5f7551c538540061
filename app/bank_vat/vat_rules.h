#pragma once
// The rules of the VAT filing guide and the other VAT filings: the boxes of
// the return with their official labels, which boxes are in use, the copy
// chips' values, the dates the filings ask for and the amount texts.
#include "core/json.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kwantel::vat {

struct Box {
    const char* code;
    const char* nl; // the box's name on the official form
    const char* en;
    const char* ar;
};
// The boxes of the return in the form's order ("5g", the total, is not one).
const QList<Box>& boxes();
// A box's label in the current language.
QString boxLabel(const Box& box);

// A box value as typed into the portal: "0" when absent or null, otherwise
// the value's own text (no thousands separators, no decimal comma).
QString euros(const Json& value);
// Present, not null and not exactly "0".
bool used(const Json& value);
// A plain value when used; an object when any of its values is used.
bool boxShown(const Json& value);

struct Chip {
    QString caption;
    QString value;
};
// The copy chips of one box: "Amount" with the base and, when the object has
// the key, "VAT" with the VAT; a plain value is one "VAT" chip.
QList<Chip> boxChips(const Json& value);
// Box 3b holds an object and is shown: the EU supplies must also go into the
// ICP listing.
bool needsIcpNote(const Json& boxes);

// The 15th of the last month of the previous calendar quarter.
QDate lastQuarterDate(const QDate& today);
// The start dates a KOR registration offers: the first of this month and of
// the five months after it. The second is the preselected one.
QList<QDate> korStartDates(const QDate& today);
// Cents as "12.50": two decimals and a point, no separators; 0.00 for a value
// that is no whole number.
QString decimalEuros(const Json& cents);
// The KOR bar: turnover over limit, within 0..1; an unreadable turnover is 0
// and an unreadable limit 1; a limit of 0 or less fills the bar.
double korShare(const Json& turnoverCents, const Json& limitCents);
// The copy chips of a correction, in the service's order: the box code with
// the entry's "vat", or its "base" when "vat" is absent or null.
QList<Chip> correctionChips(const Json& diff);

} // namespace kwantel::vat
