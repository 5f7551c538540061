#pragma once
// The books' shared period and formats: the one current book period, the
// period keys and their labels, calendar-day arithmetic, the books' euro
// text and the readers of amounts and dates in book answers.
#include "core/json.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kwantel {

// A reporting period: first and last day ("YYYY-MM-DD", both inclusive) and
// the key it was made from ("month", "lastMonth", "quarter", "lastQuarter",
// "year", "lastYear" or "custom").
struct BookPeriod {
    QString from;
    QString to;
    QString key;
};

// The current book period. Every set counts as a change, also of an equal
// period, so that choosing the current entry again reloads every book.
class BookPeriodNotifier : public QObject {
    Q_OBJECT
  public:
    explicit BookPeriodNotifier(BookPeriod initial) : value_(std::move(initial)) {}
    const BookPeriod& value() const { return value_; }
    void set(BookPeriod period);

  Q_SIGNALS:
    void changed();

  private:
    BookPeriod value_;
};

namespace desktop_books {

// The process-wide current period: this calendar year at the first use,
// never stored.
BookPeriodNotifier& bookPeriod();

// The period keys in menu order.
const QStringList& periodKeys();
// The period of `key` for today's local date (or `today`); "custom" and
// unknown keys give this year with the key "year".
BookPeriod periodFor(const QString& key);
BookPeriod periodFor(const QString& key, QDate today);
// The label of a key in the current language; unknown keys get "This year".
QString periodLabel(const QString& key);

// A calendar date in which a month outside 1..12 rolls into the
// neighbouring year and day 0 is the last day of the month before.
QDate calendarDate(int year, int month, int day);
// "YYYY-MM-DD".
QString iso(QDate date);
// The calendar day after a "YYYY-MM-DD" day, whatever the clocks do;
// empty for a text that is no date.
QString dayAfter(const QString& day);

// Whole cents read from a value's text (json::wholeNumber: an integer, or a
// text of an optional sign and decimal digits), 0 when it is not one.
std::int64_t cents(const Json& value);
// "" for nothing, else the first ten characters of the value's text.
QString date(const Json& value);
// A value shown as its text: texts as they are, numbers in their own text,
// nothing as "", lists and objects as JSON.
QString text(const Json& value);

// The books' euro text: "€ 1.234,56", "-€ 0,05"; for a value: "" for
// nothing, "—" for one that is no whole number, and, with `blankZero`, ""
// for zero.
QString money(std::int64_t cents, bool blankZero = false);
QString money(const Json& value, bool blankZero = false);
// What stands in place of an amount that could not be read: "—".
QString unreadableText();
// The note under a table or statement with unreadable amounts.
QString unreadableNote();
// An amount in a CSV cell: "1234,56", "-0,05", "0,00" (no euro sign, no
// thousands separators).
QString csvAmount(std::int64_t cents);
// A VAT box figure as the service sent it: "€ " + the text, "—" when missing.
QString vatEuros(const std::optional<QString>& figure);

// Labels of account kinds and posting sources; other values as their text,
// a missing source as "".
QString kind(const QString& value);
QString source(const Json& value);

} // namespace desktop_books
} // namespace kwantel
