#include "staff/staff_flows.h"

#include "core/errors.h"
#include "core/l10n.h"

#include <cmath>

namespace kwantel::staff_flows {

namespace {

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

QString staffErrorText(const QString& code) {
    for (const Refusal& r : kRefusals) {
        const QString known = QLatin1String(r.code);
        if (r.prefix ? code.startsWith(known) : code == known)
            return r.text();
    }
    return {};
}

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

QString monthName(int month) {
    return l10n::monthName(month);
}

QString monthText(const QDate& date) {
    return monthName(date.month()) + QLatin1Char(' ') + QString::number(date.year());
}

QString dayText(const QDate& date) {
    return QString::number(date.day()) + QLatin1Char(' ') + monthText(date);
}

QString isoDay(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate mondayOf(const QDate& date) {
    return date.addDays(-(date.dayOfWeek() - 1));
}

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

} // namespace kwantel::staff_flows
