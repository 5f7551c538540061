/*
 * Turns values from book answers into display text and keeps the one period that the books share.
 * A key becomes a pair of ISO days in periodFor, which leans on calendarDate to roll months over a
 * year end. The result goes into the process-wide notifier, whose signal tells listeners to read
 * the period again. Amounts are handled as whole cents, and the text shown for one keeps a missing
 * value apart from an unreadable one.
 */
#include "books/desktop_books.h"

#include "core/l10n.h"
#include "core/money.h"

#include <limits>

namespace kwantel {

void BookPeriodNotifier::set(BookPeriod period) {
    // Stored before the signal goes out, so a slot that calls value() already reads the new
    // period.
    value_ = std::move(period);
    Q_EMIT changed();
}

namespace desktop_books {

BookPeriodNotifier& bookPeriod() {
    // Made at the first call and never deleted, so widgets torn down late at exit can still reach
    // it. The year is worked out once: a program left running over New Year keeps the old one
    // until a period is set.
    static BookPeriodNotifier* notifier = new BookPeriodNotifier(periodFor(QStringLiteral("year")));
    return *notifier;
}

const QStringList& periodKeys() {
    static const QStringList keys = {
        QStringLiteral("month"),       QStringLiteral("lastMonth"), QStringLiteral("quarter"),
        QStringLiteral("lastQuarter"), QStringLiteral("year"),      QStringLiteral("lastYear"),
        QStringLiteral("custom"),
    };
    return keys;
}

QDate calendarDate(int year, int month, int day) {
    // Roll the month into 1..12, moving the year along.
    int m0 = month - 1;
    // Integer division rounds towards zero, so months below 1 need their own rounding down. Month
    // 0 gives m0 = -1, a shift of -1 and m = 12; month -2 gives m0 = -3, a shift of -1 and m = 10;
    // month 13 gives a shift of 1 and m = 1.
    int yearShift = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    int m = m0 - yearShift * 12 + 1;
    // Counting from the 1st makes month lengths and leap years come out by themselves: day 0 of
    // March 2024 is 29 February.
    return QDate(year + yearShift, m, 1).addDays(day - 1);
}

QString iso(QDate date) {
    // An invalid date gives an empty text.
    return date.toString(Qt::ISODate).left(10);
}

QString dayAfter(const QString& day) {
    // The cut to ten characters lets a full timestamp in as well. "2024-02-28" gives "2024-02-29".
    QDate d = QDate::fromString(day.left(10), Qt::ISODate);
    return d.isValid() ? iso(d.addDays(1)) : QString();
}

BookPeriod periodFor(const QString& key) {
    return periodFor(key, QDate::currentDate());
}

BookPeriod periodFor(const QString& key, QDate today) {
    const int y = today.year();
    const int m = today.month();
    auto range = [&](QDate from, QDate to) { return BookPeriod{iso(from), iso(to), key}; };
    if (key == QLatin1String("month"))
        return range(calendarDate(y, m, 1), calendarDate(y, m + 1, 0));
    if (key == QLatin1String("lastMonth"))
        return range(calendarDate(y, m - 1, 1), calendarDate(y, m, 0));
    if (key == QLatin1String("quarter")) {
        // First month of the quarter: November gives (10 / 3) * 3 + 1 = 10. The end is then day 0
        // of month 13, which is 31 December.
        int q = ((m - 1) / 3) * 3 + 1;
        return range(calendarDate(y, q, 1), calendarDate(y, q + 3, 0));
    }
    if (key == QLatin1String("lastQuarter")) {
        // Three months before the current quarter's first month. February gives -2, which rolls to
        // October of last year, and the end, day 0 of month 1, is 31 December of last year.
        int q = ((m - 1) / 3) * 3 - 2;
        return range(calendarDate(y, q, 1), calendarDate(y, q + 3, 0));
    }
    if (key == QLatin1String("lastYear")) {
        QString year = QString::number(y - 1);
        return {year + QStringLiteral("-01-01"), year + QStringLiteral("-12-31"), key};
    }
    // "year", "custom" and unknown keys end here. The key is written out, not copied, so that the
    // label fits the dates.
    QString year = QString::number(y);
    return {year + QStringLiteral("-01-01"), year + QStringLiteral("-12-31"), QStringLiteral("year")};
}

QString periodLabel(const QString& key) {
    if (key == QLatin1String("month"))
        return l10n::tr("Deze maand", "This month", "هذا الشهر");
    if (key == QLatin1String("lastMonth"))
        return l10n::tr("Vorige maand", "Last month", "الشهر الماضي");
    if (key == QLatin1String("quarter"))
        return l10n::tr("Dit kwartaal", "This quarter", "هذا الربع");
    if (key == QLatin1String("lastQuarter"))
        return l10n::tr("Vorig kwartaal", "Last quarter", "الربع الماضي");
    if (key == QLatin1String("lastYear"))
        return l10n::tr("Vorig jaar", "Last year", "السنة الماضية");
    if (key == QLatin1String("custom"))
        return l10n::tr("Aangepaste periode", "Custom period", "فترة مخصّصة");
    return l10n::tr("Dit jaar", "This year", "هذه السنة");
}

std::int64_t cents(const Json& value) {
    // An unreadable amount and a true zero both come out as 0; the money overload for values tells
    // them apart.
    return json::wholeNumber(value).value_or(0);
}

QString text(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    if (value.is_number() || value.is_boolean())
        return json::display(value);
    return QString::fromStdString(value.dump());
}

QString date(const Json& value) {
    if (value.is_null())
        return {};
    // Ten characters are the day part of an ISO timestamp; nothing checks that the text is a date.
    return text(value).left(10);
}

namespace {

// The magnitude's whole euros, "," and two cent digits, for the CSV files.
QString csvText(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // does not fit the signed type.
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    std::uint64_t euros = magnitude / 100;
    unsigned rest = unsigned(magnitude % 100);
    char buffer[48];
    // Digits are written from the back of the buffer. The euros take at most 17 digits, so with
    // the comma and two cent digits they fit easily.
    int pos = sizeof buffer;
    buffer[--pos] = char('0' + rest % 10);
    buffer[--pos] = char('0' + rest / 10);
    buffer[--pos] = ',';
    // Runs at least once, so that -5 cents become "-0,05" with a zero before the comma.
    do {
        buffer[--pos] = char('0' + euros % 10);
        euros /= 10;
    } while (euros > 0);
    QString out;
    out.reserve(int(sizeof buffer) - pos + 3);
    if (negative)
        out += QLatin1Char('-');
    out += QLatin1String(buffer + pos, int(sizeof buffer) - pos);
    return out;
}

} // namespace

QString money(std::int64_t cents, bool blankZero) {
    if (cents == 0 && blankZero)
        return {};
    return payroll::euroCents(cents);
}

QString money(const Json& value, bool blankZero) {
    // Tested before the number is read, so a missing amount stays blank while one that is present
    // but unreadable gets the dash.
    if (value.is_null())
        return {};
    auto n = json::wholeNumber(value);
    return n ? money(*n, blankZero) : unreadableText();
}

QString unreadableText() {
    return QStringLiteral("\u2014");
}

QString unreadableNote() {
    return l10n::tr("Sommige bedragen konden niet worden gelezen. Ze staan er als \u2014 en tellen niet mee "
                    "in de totalen.",
                    "Some amounts could not be read. They show as \u2014 and are left out of the totals.",
                    "تعذّرت قراءة بعض المبالغ. تظهر بالشكل \u2014 ولا تُحتسب في المجاميع.");
}

QString csvAmount(std::int64_t cents) {
    return csvText(cents);
}

QString vatEuros(const std::optional<QString>& figure) {
    return figure ? amounts::euroAsWritten(*figure) : QStringLiteral("—");
}

QString kind(const QString& value) {
    if (value == QLatin1String("ASSET"))
        return l10n::tr("Activa", "Assets", "الأصول");
    if (value == QLatin1String("LIABILITY"))
        return l10n::tr("Vreemd vermogen", "Liabilities", "الخصوم");
    if (value == QLatin1String("EQUITY"))
        return l10n::tr("Eigen vermogen", "Equity", "حقوق الملكية");
    if (value == QLatin1String("REVENUE"))
        return l10n::tr("Opbrengsten", "Revenue", "الإيرادات");
    if (value == QLatin1String("EXPENSE"))
        return l10n::tr("Kosten", "Expense", "المصروفات");
    return value;
}

QString source(const Json& value) {
    const QString s = text(value);
    if (s == QLatin1String("BANK_LINE"))
        return l10n::tr("Bank", "Bank", "البنك");
    if (s == QLatin1String("PURCHASE_INVOICE"))
        return l10n::tr("Inkoop", "Purchase", "شراء");
    if (s == QLatin1String("SALES_STATEMENT"))
        return l10n::tr("Verkoopoverzicht", "Sales statement", "كشف المبيعات");
    if (s == QLatin1String("SALES_DAY"))
        return l10n::tr("Dagomzet", "Daily sales", "المبيعات اليومية");
    if (s == QLatin1String("CUSTOMER_INVOICE"))
        return l10n::tr("Verkoopfactuur", "Sales invoice", "فاتورة مبيعات");
    if (s == QLatin1String("PAYROLL_MONTH") || s == QLatin1String("PAYROLL"))
        return l10n::tr("Salaris", "Payroll", "الرواتب");
    if (s == QLatin1String("OPENING_BANK_BALANCE") || s == QLatin1String("OPENING"))
        return l10n::tr("Beginbalans", "Opening", "الرصيد الافتتاحي");
    return s;
}

} // namespace desktop_books
} // namespace kwantel
