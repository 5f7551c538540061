#pragma once
// What the staff screens read from typed hours, amounts and dates: one
// decimal reader (comma or point), one rounding (halves away from zero) and
// a date picker that never opens outside its range.
#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace kwantel::staff {

// A typed decimal number: surrounding blanks ignored, a comma or a point as
// the decimal sign, an optional sign. Anything else (letters, "inf", "nan",
// thousands separators, an exponent, an empty text) gives nothing.
std::optional<double> readDecimal(const QString& text);

// `value` rounded to a whole number, halves away from zero (2.5 gives 3,
// -2.5 gives -3). Nothing for a value that is not finite or does not fit
// a whole number exactly (beyond 2^53).
std::optional<long long> roundHalfAwayFromZero(double value);

// `initial` moved into [first, last]; an invalid `initial` gives `last`.
QDate clampDate(const QDate& initial, const QDate& first, const QDate& last);

// A modal calendar from `first` to `last`, opened at `initial` clamped into
// that range, with `help` above it. Gives the chosen day, or nothing when
// dismissed.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial,
                                           QString help);

} // namespace kwantel::staff
