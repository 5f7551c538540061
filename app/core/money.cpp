#include "core/money.h"

#include <cmath>

namespace kwantel::payroll {

QString euroCents(std::int64_t cents) {
    const bool negative = cents < 0;
    // Magnitude as unsigned so that the smallest 64-bit value stays exact.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    const QString whole = QString::number(magnitude / 100);
    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped.append(QLatin1Char('.'));
        grouped.append(whole.at(i));
    }
    return QStringLiteral("%1€ %2,%3")
        .arg(negative ? QStringLiteral("-") : QString(), grouped)
        .arg(static_cast<unsigned>(magnitude % 100), 2, 10, QLatin1Char('0'));
}

std::int64_t centsOf(const Json& value) {
    if (value.is_number_float()) {
        const double rounded = std::round(value.get<double>()); // halves away from zero
        // Out of range (or not a number at all) counts as nothing.
        if (!(rounded > -9.2e18 && rounded < 9.2e18))
            return 0;
        return static_cast<std::int64_t>(rounded);
    }
    // An integer past the 64-bit range counts as nothing too.
    return json::wholeNumber(value, json::Blanks::Allowed).value_or(0);
}

QString euroCents(const Json& value) {
    return euroCents(centsOf(value));
}

} // namespace kwantel::payroll
