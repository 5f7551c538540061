#pragma once
// The one reader of the amounts and quantities that the program reads from
// what the user typed (wages, hours, kilometres, shares, amounts of money).
// It takes a comma or a point as the decimal sign and full stops or commas
// between thousands where that cannot be misread, and refuses what it cannot
// read for certain: "31.000" may be thirty-one thousand (Dutch) or
// thirty-one (English), and "31,000" thirty-one thousand (English) or
// thirty-one (Dutch), so a point or a comma followed by exactly three digits,
// with no other separator, is refused as ambiguous. Amounts of money take
// whole cents only. Every refusal comes with a message for the
// field it was typed in. Texts that a request sends as typed (a question's
// amount) are still sent as typed; this reader only decides whether they
// read as a number at all.
#include <QString>

#include <cstdint>
#include <optional>

namespace kwantel::numbers {

// What a field takes.
struct Rules {
    // Whole numbers only ("3"; "3,5" is refused).
    bool whole = false;
    // A leading "-" is allowed (otherwise refused; "+" is always allowed).
    bool negative = false;
    // Zero is allowed.
    bool zero = true;
    // The smallest step the value is kept in (0.01 for euros, 1/60 for hours
    // kept as minutes); a value other than zero that rounds to nothing at
    // this step is refused. 0: no step.
    double step = 0;
    // The greatest value the field takes, inclusive.
    std::optional<double> most;
    // The field holds money in euros: its messages speak of an amount, and
    // it takes whole cents only (at most two decimals; "0,005" is refused).
    bool amount = false;
};

enum class Refusal {
    empty,      // nothing typed
    unreadable, // not a number
    ambiguous,  // "31.000" or "31,000": thousands or decimals
    fraction,   // a fraction in a whole-number field
    cents,      // more than two decimals in an amount of money
    negative,   // a minus sign where none is allowed
    zero,       // zero where it is not allowed
    nothing,    // rounds to zero at the field's step
    tooLarge,   // above `most`
};

// A number as typed, kept exactly: its sign and its digits before and after
// the decimal sign (ASCII digits only, no grouping).
struct Number {
    bool minus = false;
    QString whole;    // at least one digit, leading zeros removed ("0" for none)
    QString fraction; // possibly empty, trailing zeros kept

    double toDouble() const;
    // The value times 10^decimals, rounded half away from zero; nothing when
    // it does not fit 64 bits.
    std::optional<std::int64_t> scaled(int decimals) const;
    // The value times `factor`, rounded half away from zero (hours times 60
    // are minutes: "7,5" gives 450); nothing when it does not fit 64 bits.
    std::optional<std::int64_t> times(std::int64_t factor) const;
    // The number written plainly, for a request that takes a decimal text:
    // the sign, the whole digits, and a point before the decimals as typed
    // ("1.234,50" gives "1234.50", "15,5" gives "15.5").
    QString plain() const;
    bool isZero() const;
};

struct Reading {
    std::optional<Number> number;
    std::optional<Refusal> refusal;
    // The refusal's message in the current language, or empty.
    QString message;

    bool ok() const { return number.has_value(); }
    double value() const { return number ? number->toDouble() : 0.0; }
};

// Reads `text` (blanks around it ignored) under `rules`.
Reading read(const QString& text, const Rules& rules = {});

// Whole cents of a typed amount ("1.234,56", "12,5", "-3"): nothing when it
// does not read under `rules` (whose `amount` and `step` are set here).
std::optional<std::int64_t> cents(const QString& text, Rules rules = {});

// The rules of a number of hours kept as whole minutes: more than 0, no
// sign, at most `most` hours when given.
Rules hours(std::optional<double> most = std::nullopt);
// Hours typed ("7,5") as whole minutes (450) under `rules` (hours() when
// not given); the reading says why not when it is refused.
struct Minutes {
    std::optional<std::int64_t> minutes;
    Reading reading;
};
Minutes minutes(const QString& text, const Rules& rules = hours());

// Whether a text that is sent as typed reads as a number at all: neither
// empty nor unreadable (an ambiguous "31.000" reads, two ways). For the
// texts a request takes as typed, which the service reads itself.
bool readable(const QString& text);

// The message for `refusal` of `typed` under `rules`, in the current language.
QString refusalText(Refusal refusal, const QString& typed, const Rules& rules);

} // namespace kwantel::numbers
