#include "core/money.h"

#include <QRegularExpression>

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

namespace {
std::int64_t centsOf(const Json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > std::uint64_t(INT64_MAX) ? 0 : std::int64_t(u);
    }
    if (value.is_number_float()) {
        const double rounded = std::round(value.get<double>()); // halves away from zero
        // Out of range (or not a number at all) counts as nothing.
        if (!(rounded > -9.2e18 && rounded < 9.2e18))
            return 0;
        return static_cast<std::int64_t>(rounded);
    }
    if (!value.is_string())
        return 0;
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const auto m = whole.match(QString::fromStdString(value.get_ref<const std::string&>()));
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong parsed = m.captured(1).toLongLong(&ok);
    return ok ? parsed : 0;
}
} // namespace

QString euroCents(const Json& value) {
    return euroCents(centsOf(value));
}

} // namespace kwantel::payroll
