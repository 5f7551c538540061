/*
 * Turns amounts and rates into the text the screens show. Money meets in the `euroCents` that
 * takes whole cents: the Json overload gets there through `centsOf`, `euroDecimal` through
 * `decimalCents`. The two readers differ in unit and in failure: `centsOf` takes its input as
 * cents and falls back to 0, while `decimalCents` takes euros and returns nothing, which lets
 * `euroDecimal` show the original text instead. Percentages in basis points are split with integer
 * arithmetic, so no binary fraction can shift a digit.
 */
#include "core/money.h"

#include "core/l10n.h"
#include "core/main.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kwantel::payroll {

QString euroCents(std::int64_t cents) {
    // Written backwards into a buffer: the books write thousands of these.
    const bool negative = cents < 0;
    // Magnitude as unsigned so that the smallest 64-bit value stays exact.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    std::uint64_t euros = magnitude / 100;
    const unsigned rest = unsigned(magnitude % 100);
    // Room to spare: the largest magnitude, 2^63 cents, takes 17 euro digits, 5 full stops, the
    // comma and 2 cent digits, 25 characters in all.
    char buffer[48];
    int pos = sizeof buffer;
    buffer[--pos] = char('0' + rest % 10);
    buffer[--pos] = char('0' + rest / 10);
    buffer[--pos] = ',';
    int digits = 0;
    // Runs at least once, so 5 cents still gets its zero: "0,05".
    do {
        if (digits > 0 && digits % 3 == 0)
            buffer[--pos] = '.';
        buffer[--pos] = char('0' + euros % 10);
        euros /= 10;
        ++digits;
    } while (euros > 0);
    QString out;
    out.reserve(int(sizeof buffer) - pos + 3);
    if (negative)
        out += QLatin1Char('-');
    out += QStringLiteral("€ ");
    out += QLatin1String(buffer + pos, int(sizeof buffer) - pos);
    return out;
}

std::int64_t centsOf(const Json& value) {
    if (value.is_number_float()) {
        const double rounded = std::round(value.get<double>()); // halves away from zero
        // Out of range (or not a number at all) counts as nothing.
        if (!(rounded > -9.2e18 && rounded < 9.2e18))
            return 0;
        // The limits above lie just inside the 64-bit range, since casting a double beyond it is
        // undefined.
        return static_cast<std::int64_t>(rounded);
    }
    // An integer past the 64-bit range counts as nothing too.
    return json::wholeNumber(value, json::Blanks::Allowed).value_or(0);
}

QString euroCents(const Json& value) {
    return euroCents(centsOf(value));
}

} // namespace kwantel::payroll

namespace kwantel::amounts {

namespace {
// Every decimal the program writes has a comma, as its money does.
constexpr QLatin1Char kDecimalComma(',');

QString withComma(QString text) {
    return text.replace(QLatin1Char('.'), kDecimalComma);
}
} // namespace

std::optional<std::int64_t> decimalCents(const Json& euros) {
    if (!euros.is_number() && !euros.is_string())
        return std::nullopt;
    const QString text = json::display(euros).trimmed();
    // At most 15 whole digits, so that the cents below cannot overflow; a third decimal is
    // refused, not rounded.
    static const QRegularExpression decimal(QStringLiteral("^(-?)([0-9]{1,15})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const std::int64_t whole = m.captured(2).toLongLong();
    // Padded on the right, as "14.4" means 40 cents, not 4; without decimals this gives "00".
    const std::int64_t rest = m.captured(3).leftJustified(2, QLatin1Char('0')).toLongLong();
    const std::int64_t cents = whole * 100 + rest;
    // The sign goes on last: in "-0.05" the whole part is 0 and could not carry it.
    return m.captured(1).isEmpty() ? cents : -cents;
}

QString euroDecimal(const Json& euros) {
    if (const std::optional<std::int64_t> cents = decimalCents(euros))
        return payroll::euroCents(*cents);
    return QStringLiteral("€ ") + withComma(json::display(euros).trimmed());
}

QString perHour(const QString& amount) {
    return main::isolateLtr(amount) + QLatin1Char('/') + l10n::tr("uur", "hour", "ساعة");
}

QString euroAsWritten(const QString& text) {
    return QStringLiteral("€ ") + text;
}

QString percentNumber(std::int64_t basisPoints, int leastDecimals) {
    const bool negative = basisPoints < 0;
    const std::uint64_t m =
        negative ? std::uint64_t(0) - std::uint64_t(basisPoints) : std::uint64_t(basisPoints);
    // Padded on the left: 1205 gives "05" and so "12,05", not "12,5".
    QString decimals = QStringLiteral("%1").arg(unsigned(m % 100), 2, 10, QLatin1Char('0'));
    const int least = std::clamp(leastDecimals, 0, 2);
    // With 1250 and no least decimals, "50" becomes "5"; with 300, "00" empties and the comma goes
    // too.
    while (decimals.size() > least && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    QString text = (negative ? QStringLiteral("-") : QString()) + QString::number(m / 100);
    if (!decimals.isEmpty())
        text += kDecimalComma + decimals;
    return text;
}

QString percent(std::int64_t basisPoints, int leastDecimals) {
    return percentNumber(basisPoints, leastDecimals) + QLatin1Char('%');
}

// Already in percent, so nothing is scaled or rounded here.
QString percent(const Json& value) {
    return withComma(json::display(value).trimmed()) + QLatin1Char('%');
}

} // namespace kwantel::amounts
