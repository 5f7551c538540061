/*
 * Turns typed text into exact decimal numbers or into a refusal with a message for the user.
 * parse() splits the text into a sign, whole digits and decimals, all kept as digit strings;
 * read() then holds the result against the caller's Rules and stops at the first one broken.
 * scaled() and times() compute integers from the digits without passing through a double, and
 * cents() and minutes() build on them. A dot or a comma may each mark decimals or thousands, and
 * text that fits both readings is refused as ambiguous instead of guessed at.
 */
#include "core/numbers.h"

#include "core/l10n.h"
#include "core/main.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace kwantel::numbers {

namespace {

// More whole digits than this are not a quantity anybody types.
constexpr int kMostWholeDigits = 15;

// Accepts only the ASCII digits, not those of other scripts. Empty text passes, so callers check
// for emptiness where it matters.
bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "1.234.567" split at `separator`: a first group of one to three digits and
// further groups of exactly three. The digits joined, or nothing.
std::optional<QString> grouped(const QString& text, QChar separator) {
    const QStringList groups = text.split(separator);
    if (groups.size() < 2)
        return std::nullopt;
    // "1234.567" fails here on its first group of four digits, and ".567" on an empty one.
    if (groups.first().isEmpty() || groups.first().size() > 3 || !allDigits(groups.first()))
        return std::nullopt;
    for (qsizetype i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3 || !allDigits(groups[i]))
            return std::nullopt;
    return groups.join(QString());
}

QString withoutLeadingZeros(QString digits) {
    // "007" becomes "7" and "000" becomes "0"; empty text, as before the comma in ",5", becomes
    // "0" too.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

// The number as the program writes one: a comma before the decimals.
QString numberText(double value) {
    QString text = QString::number(value, 'f', 6);
    // 1.5 is first "1.500000" and ends as "1,5"; 100 is first "100.000000" and ends as "100". Once
    // the point itself is cut the loop stops, so zeros of the whole part stay.
    while (text.contains(QLatin1Char('.')) &&
           (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

enum class Shape { number, unreadable, ambiguous };

struct Parsed {
    // Starting as unreadable lets parse() refuse by returning early; only a full reading or an
    // ambiguous one sets another shape.
    Shape shape = Shape::unreadable;
    Number number;
};

Parsed parse(const QString& typed) {
    Parsed out;
    QString body = typed.trimmed();
    Number& n = out.number;
    // U+2212 is the typographic minus sign, which pasted text may carry. One sign at most is taken
    // off: in "--5" the second one fails the character check below.
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QChar(0x2212))) {
        n.minus = true;
        body.remove(0, 1);
    } else if (body.startsWith(QLatin1Char('+'))) {
        body.remove(0, 1);
    }
    if (body.isEmpty())
        return out;
    for (const QChar c : body)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') &&
            c != QLatin1Char(','))
            return out;

    const qsizetype dots = body.count(QLatin1Char('.'));
    const qsizetype commas = body.count(QLatin1Char(','));
    QString whole;
    QString fraction;
    if (dots == 0 && commas == 0) {
        whole = body;
    } else if (dots > 0 && commas > 0) {
        // Both: the last one is the decimal sign and occurs once; the other
        // separates thousands.
        const qsizetype lastDot = body.lastIndexOf(QLatin1Char('.'));
        const qsizetype lastComma = body.lastIndexOf(QLatin1Char(','));
        // In "1.234,5" the comma comes last, so it marks the decimals: the whole part is "1234"
        // and the fraction "5". "1.234,567,890" is refused, because its last sign occurs twice.
        const QChar decimal = lastDot > lastComma ? QLatin1Char('.') : QLatin1Char(',');
        const QChar thousands = decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        if (body.count(decimal) != 1)
            return out;
        const qsizetype at = body.indexOf(decimal);
        const auto digits = grouped(body.left(at), thousands);
        fraction = body.mid(at + 1);
        if (!digits || !allDigits(fraction))
            return out;
        whole = *digits;
    } else {
        const QChar separator = dots > 0 ? QLatin1Char('.') : QLatin1Char(',');
        if (body.count(separator) > 1) {
            // Only thousands: "1.234.567".
            const auto digits = grouped(body, separator);
            if (!digits)
                return out;
            whole = *digits;
        } else {
            const qsizetype at = body.indexOf(separator);
            whole = body.left(at);
            fraction = body.mid(at + 1);
            // One side may be empty, so "5," and ",5" are numbers, but a lone separator is not.
            if (!allDigits(whole) || !allDigits(fraction) || (whole.isEmpty() && fraction.isEmpty()))
                return out;
            // "31.000" is thirty-one thousand to a Dutch eye and thirty-one
            // to an English one; "31,000" the other way round. Either sign
            // before exactly three digits, after one to three digits, may
            // group thousands as well as mark decimals. "0,500" and
            // "1234,567" read one way only.
            if (fraction.size() == 3 && !whole.isEmpty() && whole.size() <= 3 &&
                !whole.startsWith(QLatin1Char('0'))) {
                // The digits are stored for an ambiguous text too, since refusalText() builds its
                // suggestions from them.
                n.whole = whole;
                n.fraction = fraction;
                out.shape = Shape::ambiguous;
                return out;
            }
        }
    }
    if (!allDigits(whole) || !allDigits(fraction))
        return out;
    // Leading zeros go before the length check, so they do not count towards the limit. The number
    // of decimals is not limited here.
    whole = withoutLeadingZeros(whole);
    if (whole.size() > kMostWholeDigits)
        return out;
    n.whole = whole;
    n.fraction = fraction;
    out.shape = Shape::number;
    return out;
}

} // namespace

double Number::toDouble() const {
    const QString text = (minus ? QStringLiteral("-") : QString()) + whole +
                         (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    return text.toDouble();
}

std::optional<std::int64_t> Number::scaled(int decimals) const {
    if (decimals < 0)
        return std::nullopt;
    // The decimals are cut or padded with zeros to the wanted count: for two decimals "7,5" gives
    // the digits "750".
    QString digits = whole + fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    digits = withoutLeadingZeros(digits);
    // Eighteen digits fit a 64-bit integer even after rounding up by one; longer numbers give
    // nothing.
    if (digits.size() > 18)
        return std::nullopt;
    std::int64_t magnitude = digits.toLongLong();
    // The first digit cut off decides alone: "12,3456" at two decimals gives 1234, and the 5 that
    // follows lifts it to 1235.
    if (fraction.size() > decimals && fraction.at(decimals) >= QLatin1Char('5'))
        ++magnitude; // halves away from zero
    return minus ? -magnitude : magnitude;
}

std::optional<std::int64_t> Number::times(std::int64_t factor) const {
    // Exact to a billionth, then the product rounded half away from zero:
    // whole billions and the rest are multiplied apart, so that nothing
    // overflows unnoticed.
    constexpr std::int64_t kBillion = 1000000000;
    // Nine decimals leave room for nine whole digits within the eighteen of scaled(), so larger
    // numbers give nothing here.
    const std::optional<std::int64_t> fine = scaled(9);
    if (!fine || factor < 0 || factor > kBillion)
        return std::nullopt;
    // The sign is set aside and put back at the end, so that negative numbers round the same way
    // as positive ones.
    const std::int64_t magnitude = *fine < 0 ? -*fine : *fine;
    std::int64_t whole = 0;
    if (__builtin_mul_overflow(magnitude / kBillion, factor, &whole))
        return std::nullopt;
    // "1,5" times 60 takes 60 from the whole part; the rest is 500000000 * 60 plus half a billion,
    // divided by a billion, which is 30, together 90. The rest is below a billion and the factor
    // at most a billion, so this product fits in 64 bits.
    const std::int64_t rest = ((magnitude % kBillion) * factor + kBillion / 2) / kBillion;
    std::int64_t product = 0;
    if (__builtin_add_overflow(whole, rest, &product))
        return std::nullopt;
    return *fine < 0 ? -product : product;
}

QString Number::plain() const {
    // A zero loses its minus, so "-0" comes out as "0". The decimal sign is a point here, unlike
    // in numberText().
    return (minus && !isZero() ? QStringLiteral("-") : QString()) + whole +
           (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

bool Number::isZero() const {
    for (const QChar c : whole + fraction)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString refusalText(Refusal refusal, const QString& typed, const Rules& rules) {
    switch (refusal) {
    case Refusal::empty:
        return rules.amount ? l10n::tr("Vul een bedrag in.", "Enter an amount.", "أدخل مبلغًا.")
                            : l10n::tr("Vul een getal in.", "Enter a number.", "أدخل رقمًا.");
    case Refusal::unreadable:
        if (rules.amount)
            return l10n::tr("Vul een bedrag in, zoals 1234,56", "Enter an amount such as 1234,56",
                            "أدخل مبلغًا مثل 1234,56");
        if (rules.whole)
            return l10n::tr("Vul een heel getal in, zoals 12.", "Enter a whole number such as 12.",
                            "أدخل عددًا صحيحًا مثل 12.");
        return l10n::tr("Vul een getal in, zoals 12,5.", "Enter a number such as 12,5.",
                        "أدخل رقمًا مثل 12,5.");
    case Refusal::ambiguous: {
        // The refusal itself carries no digits, so the text is parsed again; `typed` has to be the
        // text that was refused.
        const Parsed parsed = parse(typed);
        const Number& n = parsed.number;
        const QString sign = n.minus ? QStringLiteral("-") : QString();
        const QString thousands = sign + withoutLeadingZeros(n.whole + n.fraction);
        QString decimals = n.fraction;
        // "31.000" loses all its decimals and is offered as 31000 or 31; "31.500" as 31500 or
        // 31,5. "7,125" keeps three decimals and is offered as 7125 or 7,1250.
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        const QString shown = main::isolateLtr(typed.trimmed());
        if (decimals.size() == 3 && rules.amount)
            // "12,125": the small reading is no amount in whole cents either.
            return l10n::tr(QStringLiteral("„%1” is op twee manieren te lezen: schrijf %2, of hele centen."),
                            QStringLiteral("“%1” can be read two ways: write %2, or whole cents."),
                            QStringLiteral("يمكن قراءة «%1» بطريقتين: اكتب %2، أو سنتات كاملة."))
                .arg(shown, main::isolateLtr(thousands));
        // Three decimals written as such would read two ways again: a fourth
        // digit makes them decimals ("7,1250").
        if (decimals.size() == 3)
            decimals += QLatin1Char('0');
        const QString small = sign + n.whole + (decimals.isEmpty() ? QString() : QLatin1Char(',') + decimals);
        return l10n::tr(QStringLiteral("„%1” is op twee manieren te lezen: schrijf %2 of %3."),
                        QStringLiteral("“%1” can be read two ways: write %2 or %3."),
                        QStringLiteral("يمكن قراءة «%1» بطريقتين: اكتب %2 أو %3."))
            .arg(shown, main::isolateLtr(thousands), main::isolateLtr(small));
    }
    case Refusal::fraction:
        return l10n::tr("Vul een heel getal in.", "Enter a whole number.", "أدخل عددًا صحيحًا.");
    case Refusal::cents:
        return l10n::tr("Vul hele centen in: hoogstens twee cijfers na de komma.",
                        "Enter whole cents: at most two digits after the comma.",
                        "أدخل سنتات كاملة: رقمان على الأكثر بعد الفاصلة.");
    case Refusal::negative:
        // Where zero is refused as well, "0 or more" would suggest a value that the next attempt
        // turns down.
        if (!rules.zero)
            return l10n::tr("Vul meer dan 0 in.", "Enter more than 0.", "أدخل أكثر من 0.");
        return l10n::tr("Vul 0 of meer in.", "Enter 0 or more.", "أدخل 0 أو أكثر.");
    case Refusal::zero:
        return l10n::tr("Vul meer dan 0 in.", "Enter more than 0.", "أدخل أكثر من 0.");
    case Refusal::nothing:
        return l10n::tr("Dit is te klein: het wordt afgerond op 0.", "This is too small: it rounds to 0.",
                        "هذه القيمة صغيرة جدًا: تُقرَّب إلى 0.");
    case Refusal::tooLarge:
        return l10n::tr(QStringLiteral("Vul hoogstens %1 in."), QStringLiteral("Enter at most %1."),
                        QStringLiteral("أدخل %1 على الأكثر."))
            .arg(main::isolateLtr(numberText(rules.most.value_or(0))));
    }
    return {};
}

Reading read(const QString& text, const Rules& rules) {
    Reading out;
    // Fills in the refusal with its message and leaves the number unset.
    const auto refuse = [&](Refusal refusal) {
        out.refusal = refusal;
        out.message = refusalText(refusal, text, rules);
        return out;
    };
    if (text.trimmed().isEmpty())
        return refuse(Refusal::empty);
    const Parsed parsed = parse(text);
    if (parsed.shape == Shape::ambiguous)
        return refuse(Refusal::ambiguous);
    if (parsed.shape != Shape::number)
        return refuse(Refusal::unreadable);
    const Number& n = parsed.number;
    // A minus before a zero is let through, so "-0" is treated as zero by the checks below.
    if (n.minus && !rules.negative && !n.isZero())
        return refuse(Refusal::negative);
    if (rules.whole) {
        // Zeros after the separator do no harm: "12,0" is a whole number, "12,5" is not.
        for (const QChar c : n.fraction)
            if (c != QLatin1Char('0'))
                return refuse(Refusal::fraction);
    }
    // Money is kept in whole cents: a third decimal would be dropped or
    // rounded without the user knowing, or sent as a value nobody books.
    if (rules.amount && n.fraction.size() > 2)
        return refuse(Refusal::cents);
    if (n.isZero()) {
        // Zero is judged by its own rule, before the smallness check, so that it never gets the
        // message about rounding to 0.
        if (!rules.zero)
            return refuse(Refusal::zero);
    } else if (rules.step > 0 && std::fabs(n.toDouble()) < rules.step / 2) {
        return refuse(Refusal::nothing);
    }
    // The limit itself is still allowed. Only the upper side is checked, so a negative number
    // never fails here.
    if (rules.most && n.toDouble() > *rules.most)
        return refuse(Refusal::tooLarge);
    out.number = n;
    return out;
}

std::optional<std::int64_t> cents(const QString& text, Rules rules) {
    // The rules are taken by value, so forcing these two fields does not touch the caller's copy.
    rules.amount = true;
    rules.step = 0.01;
    const Reading reading = read(text, rules);
    if (!reading.ok())
        return std::nullopt;
    // Fifteen whole digits and two decimals make seventeen, within the limit of scaled(), so an
    // accepted amount has a value in cents.
    return reading.number->scaled(2);
}

Rules hours(std::optional<double> most) {
    Rules r;
    r.zero = false;
    // One minute in hours, so that read() refuses a time that would come out as 0 minutes.
    r.step = 1.0 / 60.0;
    r.most = most;
    return r;
}

Minutes minutes(const QString& text, const Rules& rules) {
    Minutes out;
    out.reading = read(text, rules);
    // The reading is kept so the caller can show its message. It can be ok while `minutes` stays
    // empty, because times() gives nothing above nine whole digits.
    if (out.reading.ok())
        out.minutes = out.reading.number->times(60);
    return out;
}

bool readable(const QString& text) {
    // Ambiguous text counts as readable although read() refuses it: it is a number, only not a
    // single one. Negative numbers are allowed so that a minus sign is no reason to say no.
    const Reading reading = read(text, Rules{.negative = true});
    return reading.ok() || reading.refusal == Refusal::ambiguous;
}

} // namespace kwantel::numbers
