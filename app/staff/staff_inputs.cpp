#include "staff/staff_inputs.h"

#include "core/date_field.h"

#include <QRegularExpression>

#include <cmath>

namespace kwantel::staff {

std::optional<double> readDecimal(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Digits are ASCII only: "\d" would take Arabic-Indic digits as well.
    static const QRegularExpression shape(QStringLiteral("^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> roundHalfAwayFromZero(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);     // halves go away from zero
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (std::fabs(rounded) > kExact)
        return std::nullopt;
    return static_cast<long long>(rounded);
}

QDate clampDate(const QDate& initial, const QDate& first, const QDate& last) {
    if (!initial.isValid())
        return last;
    if (first.isValid() && initial < first)
        return first;
    if (last.isValid() && initial > last)
        return last;
    return initial;
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate first, QDate last, QDate initial,
                                           QString help) {
    co_return co_await dates::pickDate(context, first, last, clampDate(initial, first, last), help);
}

} // namespace kwantel::staff
