/*
 * Turns the service's refusals, dates, periods and minutes into the texts that staff screens show,
 * and works out which days an employment allows. An error is first looked up by its code in a
 * fixed table and otherwise falls back to its printed text. Wordings that stay on screen are
 * returned as functions, so that they can be produced again at each call. The day limits start
 * from the caller's range and are narrowed by the employee's start and end, each bound carrying
 * its own explanation.
 */
#include "staff/staff_flows.h"

#include "core/date_field.h"
#include "core/errors.h"
#include "core/l10n.h"
#include "core/main.h"

#include <cmath>

namespace kwantel::staff_flows {

namespace {

// One known refusal code with its wording in Dutch, English and Arabic. The text is stored in all
// three and resolved when it is called, not when the table is built.
struct Refusal {
    const char* code;
    bool prefix; // the service may add details after the code
    l10n::Text text;
};

// Compared in this order; the first match wins.
const Refusal kRefusals[] = {
    {"TOO_MANY_HOURS",
     false,
     {"Te veel uren voor deze periode.", "Too many hours for this period.", "ساعات كثيرة جداً لهذه الفترة."}},
    {"OUTSIDE_EMPLOYMENT",
     false,
     {"Deze periode valt buiten het dienstverband.", "This period is outside the employment.",
      "هذه الفترة خارج مدة التوظيف."}},
    {"FUTURE_PERIOD",
     false,
     {"Deze periode is nog niet begonnen.", "This period has not started yet.", "لم تبدأ هذه الفترة بعد."}},
    {"INVALID_HOURS",
     false,
     {"Vul een geldig aantal uren in.", "Enter a valid number of hours.", "أدخل عدداً صحيحاً من الساعات."}},
    {"INVALID_EMAIL",
     false,
     {"Vul een geldig e-mailadres in.", "Enter a valid email address.", "أدخل عنوان بريد إلكتروني صحيحاً."}},
    {"EMPLOYER_SIGNER_REQUIRED",
     false,
     {"Vul in wie namens het bedrijf tekent.", "Fill in who signs for the business.",
      "أدخل اسم من يوقّع نيابةً عن الشركة."}},
    {"REASON_REQUIRED",
     false,
     {"Schrijf kort de reden op.", "Write the reason briefly.", "اكتب السبب باختصار."}},
    {"ALREADY_DECIDED",
     false,
     {"Hierover is al besloten.", "This was already decided.", "تم البت في هذا مسبقاً."}},
    {"PROBATION_TOO_LONG",
     true,
     {"Deze proeftijd is langer dan de wet toestaat.", "This probation is longer than the law allows.",
      "فترة التجربة هذه أطول مما يسمح به القانون."}},
};

} // namespace

// An empty result means the code is unknown, and callers rely on that to choose another text.
// "PROBATION_TOO_LONG:2" matches because its entry accepts a prefix, whereas "TOO_MANY_HOURS:2"
// does not, as that entry needs the exact code.
QString staffErrorText(const QString& code) {
    for (const Refusal& r : kRefusals) {
        const QString known = QLatin1String(r.code);
        if (r.prefix ? code.startsWith(known) : code == known)
            return r.text();
    }
    return {};
}

// Tries the table first, for service errors only. Anything else shows its printed form without the
// technical lead: "Exception: No connection" becomes "No connection".
QString staffError(const std::exception& error) {
    if (const auto* api = dynamic_cast<const ApiError*>(&error)) {
        const QString known = staffErrorText(api->code());
        if (!known.isEmpty())
            return known;
    }
    const QString printed = printedError(error);
    const QString lead = QStringLiteral("Exception: ");
    return printed.startsWith(lead) ? printed.mid(lead.size()) : printed;
}

// Replaces the reader's message with the general one about invalid hours, except for ambiguous or
// absent input, which keep their own more specific message. The refusal itself is left unchanged.
numbers::Minutes typedHours(const QString& typed) {
    numbers::Minutes read = numbers::minutes(typed);
    if (!read.minutes && read.reading.refusal != numbers::Refusal::ambiguous &&
        read.reading.refusal != numbers::Refusal::nothing)
        read.reading.message = staffErrorText(QStringLiteral("INVALID_HOURS"));
    return read;
}

// Call this from the catch block that handles `error`: the later wording comes from the current
// exception, not from the reference, which is not kept. Outside a handler there is no current
// exception, and the returned function repeats the text made now.
std::function<QString()> staffErrorWording(const std::exception& error) {
    const QString now = staffError(error);
    const std::exception_ptr failure = std::current_exception();
    if (!failure)
        return [now] { return now; };
    // Holding the exception pointer keeps the exception alive after its catch block. Each call
    // rethrows it to get the typed error back and words it afresh, so a change of language is
    // followed.
    return [failure, now]() -> QString {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& again) {
            return staffError(again);
        } catch (...) {
        }
        return now;
    };
}

// The first two Arabic forms carry no number, because the words themselves already say one month
// and two months.
QString monthsText(long long months) {
    return l10n::plural(months, {"%1 maand", "%1 maanden"}, {"%1 month(s)"},
                        {"شهر واحد", "شهران", "%1 أشهر", "%1 شهرًا", "%1 شهر"});
}

QString monthName(int month) {
    return l10n::monthName(month);
}

QString monthText(const QDate& date) {
    return monthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
}

QString dayText(const QDate& date) {
    return QString::number(date.day()) + QLatin1Char(' ') + monthText(date);
}

// Month and day are padded to two digits, so 5 March 2026 gives 2026-03-05. The digits do not
// follow the locale.
QString isoDay(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// Qt numbers the days from Monday as 1 to Sunday as 7, so a Monday stays put and Sunday 2026-03-08
// goes back six days to 2026-03-02.
QDate mondayOf(const QDate& date) {
    return date.addDays(-(date.dayOfWeek() - 1));
}

// Gives decimal hours, not hours and minutes: 450 minutes becomes "7,5", 100 minutes "1,67" and
// 2400 minutes "40". The comma is used in every language.
QString hoursText(long long minutes) {
    if (minutes % 60 == 0)
        return QString::number(minutes / 60);
    // To the nearest hundredth, trailing zeros dropped.
    const double hours = double(minutes) / 60.0;
    QString text = QString::number(std::round(hours * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A start date that cannot be read is returned as it came. Any kind other than DAY or WEEK is
// worded as a month, and a week is named by the given day without moving it to a Monday.
QString periodText(const QString& kind, const QString& fromDate) {
    const QDate date = QDate::fromString(fromDate, Qt::ISODate);
    if (!date.isValid())
        return fromDate;
    if (kind == QLatin1String("DAY"))
        return dayText(date);
    if (kind == QLatin1String("WEEK"))
        return l10n::tr("week van ", "week of ", "أسبوع ") + dayText(date);
    return monthText(date);
}

// Only the part before a "T" is parsed, so "2026-03-02T00:00:00" counts as 2 March whatever time
// follows.
QDate employmentStart(const Json& employee) {
    const QString text = json::text(employee, "start_on");
    const QDate day = QDate::fromString(text.section(QLatin1Char('T'), 0, 0), Qt::ISODate);
    return day.isValid() ? day : QDate(2026, 1, 1);
}

// An invalid date means that no readable end is recorded; callers must test for it before
// comparing.
QDate employmentEnd(const Json& employee) {
    const QString text = json::text(employee, "end_on");
    return QDate::fromString(text.section(QLatin1Char('T'), 0, 0), Qt::ISODate);
}

// Narrows the caller's range to the employment, where an invalid `earliest` or `latest` stands for
// no limit on that side. With `earliest` 2026-01-01 and a start of 2026-03-02, the first day
// becomes 2 March and its message changes along with it.
DayRange employmentDays(const Json& employee, QDate earliest, QDate latest,
                        std::function<QString()> beforeEarliest, std::function<QString()> afterLatest) {
    DayRange days{earliest, latest, std::move(beforeEarliest), std::move(afterLatest)};
    const QDate start = employmentStart(employee);
    // On equal days the employment's bound wins, so the message gives the first working day as the
    // reason and not the caller's limit.
    if (!days.first.isValid() || start >= days.first) {
        days.first = start;
        // The date is captured by value and the sentence is built at each call, so the message
        // stays usable after the employee record is gone. The ISO date is isolated to keep its
        // order within Arabic text.
        days.beforeFirst = [start] {
            return l10n::tr("Kies een dag vanaf de eerste werkdag (%1).",
                            "Choose a day from the first working day (%1).", "اختر يوماً من أول يوم عمل (%1).")
                .arg(main::isolateLtr(isoDay(start)));
        };
    }
    const QDate end = employmentEnd(employee);
    // The end only ever moves the last day earlier, or sets it when the caller gave none; a later
    // end leaves the caller's day and message in place.
    if (end.isValid() && (!days.last.isValid() || end <= days.last)) {
        days.last = end;
        days.afterLast = [end] {
            return l10n::tr("Het dienstverband eindigt op %1; kies een dag tot en met die dag.",
                            "The employment ends on %1; choose a day up to that day.",
                            "ينتهي التوظيف في %1؛ اختر يوماً حتى ذلك اليوم.")
                .arg(main::isolateLtr(isoDay(end)));
        };
    }
    return days;
}

// Sets the bounds and their messages from the same range, so that the explanation for a refused
// day matches the limit that refused it.
void limitField(DateField* field, const DayRange& days) {
    field->setRange(days.first, days.last);
    field->setRangeMessages(days.beforeFirst, days.afterLast);
}

} // namespace kwantel::staff_flows
