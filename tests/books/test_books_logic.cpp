// The books' rules without screens: periods, the money forms, the grid's
// search, sort, totals and CSV, the rows of each book, the statements and
// the VAT return record.
#include "books/book_model.h"
#include "books/book_records.h"
#include "books/desktop_books.h"
#include "books/vat_return.h"
#include "core/l10n.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace kwantel;
namespace db = kwantel::desktop_books;

namespace {

Json js(const char* text) {
    return Json::parse(text);
}

// A tiny CSV reader for the export's own form: quoted fields, ";" between
// them, "\n" after every line.
QList<QStringList> parseCsv(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
    QList<QStringList> out;
    QStringList row;
    QString field;
    bool quoted = false;
    // One pass with a single state: inside quotes every character belongs to the field, outside
    // them ";" ends a field and a line break ends the row.
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote. The index moves past the second one, which
            // would otherwise be taken for the closing quote: "Shop ""A""" reads as Shop "A".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                // The closing quote only changes the state. The field goes into the row at the
                // next ";" or line end, so an empty quoted field still counts as a field.
                quoted = false;
            } else {
                // Separators and line breaks inside quotes are content, so a cell holding a, a
                // line break and b stays one field of one row.
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            // A row is handed over only at its line break. Text after the last one is lost, which
            // is why csvReparsed first checks that the export ends with a line break.
            row << field;
            out << row;
            row.clear();
            field.clear();
        } else {
            // Unquoted text is accepted as well, so this reader cannot show that the export quotes
            // its fields; csvOfTheSearchedRow compares the bytes for that.
            field += c;
        }
    }
    return out;
}

} // namespace

// Qt Test runs each slot that has a partner ending in _data once for every row of that partner,
// with init before and cleanup after each run. QTEST compares a result with the row's column of
// the given name.
class BooksLogicTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The expected labels below are English, so the language is set before each run; a test may
    // switch it halfway without spoiling the next one.
    void init() { l10n::appLanguage().set(AppLanguage::en); }
    // Runs after a failed test too, so the language never stays English for tests of another class
    // in the same process.
    void cleanup() { l10n::appLanguage().set(AppLanguage::nl); }

    // Both ends of a period are part of it. The last column is the key that comes back, which
    // differs from the key asked for when periodFor falls back to the year.
    void periodFor_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("keyOut");
        QTest::newRow("month on 31 May") << "month" << QDate(2026, 5, 31) << "2026-05-01"
                                         << "2026-05-31"
                                         << "month";
        // April has no 31st, so taking a month off the date itself would not do: the period must
        // run from the first to the last day of April.
        QTest::newRow("last month on 31 May") << "lastMonth" << QDate(2026, 5, 31) << "2026-04-01"
                                              << "2026-04-30"
                                              << "lastMonth";
        // The month before January lies in the year before.
        QTest::newRow("last month in January") << "lastMonth" << QDate(2027, 1, 20) << "2026-12-01"
                                               << "2026-12-31"
                                               << "lastMonth";
        // The month after December belongs to the next year, yet the end must stay in 2026.
        QTest::newRow("month in December") << "month" << QDate(2026, 12, 3) << "2026-12-01"
                                           << "2026-12-31"
                                           << "month";
        QTest::newRow("February of a leap year") << "month" << QDate(2028, 2, 10) << "2028-02-01"
                                                 << "2028-02-29"
                                                 << "month";
        // November is the middle month of its quarter, so the start goes back to October and the
        // end goes on to December.
        QTest::newRow("quarter on 15 November") << "quarter" << QDate(2026, 11, 15) << "2026-10-01"
                                                << "2026-12-31"
                                                << "quarter";
        // The first day of a quarter already belongs to the quarter it opens.
        QTest::newRow("quarter on 1 April") << "quarter" << QDate(2026, 4, 1) << "2026-04-01"
                                            << "2026-06-30"
                                            << "quarter";
        // The quarter before the first one is October to December of the year before.
        QTest::newRow("last quarter in the first quarter")
            << "lastQuarter" << QDate(2027, 2, 14) << "2026-10-01"
            << "2026-12-31"
            << "lastQuarter";
        // The last day of September still counts as the third quarter, so the quarter before it is
        // April to June.
        QTest::newRow("last quarter in the third quarter")
            << "lastQuarter" << QDate(2026, 9, 30) << "2026-04-01"
            << "2026-06-30"
            << "lastQuarter";
        QTest::newRow("year") << "year" << QDate(2026, 7, 1) << "2026-01-01"
                              << "2026-12-31"
                              << "year";
        // On 1 January the year before is the one that ended yesterday.
        QTest::newRow("last year") << "lastYear" << QDate(2026, 1, 1) << "2025-01-01"
                                   << "2025-12-31"
                                   << "lastYear";
        // The key alone carries no dates for a custom period, so the answer is this year, and its
        // key says so: "year", not "custom".
        QTest::newRow("custom is this year") << "custom" << QDate(2026, 7, 1) << "2026-01-01"
                                             << "2026-12-31"
                                             << "year";
        // A key that is not known is treated in the same way, so a caller always gets a usable
        // period.
        QTest::newRow("unknown is this year") << "week" << QDate(2026, 7, 1) << "2026-01-01"
                                              << "2026-12-31"
                                              << "year";
    }
    void periodFor() {
        QFETCH(QString, key);
        QFETCH(QDate, today);
        BookPeriod p = db::periodFor(key, today);
        QTEST(p.from, "from");
        QTEST(p.to, "to");
        QTEST(p.key, "keyOut");
    }

    // Months and days outside their range roll over into the neighbouring year or month instead of
    // giving an invalid date.
    void calendarDate_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("month 13 rolls into January") << 2026 << 13 << 1 << "2027-01-01";
        // Day 0 is the day before the first. Month 13 of 2026 is January 2027, so its day 0 is 31
        // December 2026; in this form the last day of any month is day 0 of the next.
        QTest::newRow("month 13, day 0 is 31 December") << 2026 << 13 << 0 << "2026-12-31";
        QTest::newRow("month 0 is December before") << 2027 << 0 << 1 << "2026-12-01";
        // Counting back from January 2027 as month 1: 0 is December, -1 November and -2 October
        // 2026.
        QTest::newRow("month -2 is October before") << 2027 << -2 << 1 << "2026-10-01";
        // 25 is two whole years and one month, so January of 2028.
        QTest::newRow("month 25") << 2026 << 25 << 15 << "2028-01-15";
        // The same rule finds the length of February: 29 days in 2028.
        QTest::newRow("day 0 of March in a leap year") << 2028 << 3 << 0 << "2028-02-29";
    }
    void calendarDate() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QTEST(db::iso(db::calendarDate(year, month, day)), "expected");
    }

    void dayAfter_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("end of the year") << "2026-12-31"
                                         << "2027-01-01";
        // Where European summer time is kept this day has 25 hours, so midnight plus 24 hours
        // would still be 31 October. The step has to be one of the calendar, not of hours.
        QTest::newRow("clocks go back") << "2027-10-31"
                                        << "2027-11-01";
        // The opposite case, a day of 23 hours.
        QTest::newRow("clocks go forward") << "2027-03-28"
                                           << "2027-03-29";
        QTest::newRow("leap day") << "2028-02-28"
                                  << "2028-02-29";
        // Text that is no date gives empty text, not some default day.
        QTest::newRow("no date") << "soon"
                                 << "";
    }
    void dayAfter() {
        QFETCH(QString, day);
        QTEST(db::dayAfter(day), "expected");
    }

    void periodLabels() {
        QCOMPARE(db::periodKeys().size(), 7);
        QCOMPARE(db::periodLabel("lastQuarter"), QString("Last quarter"));
        QCOMPARE(db::periodLabel("custom"), QString("Custom period"));
        // The label of an unknown key falls back to the year, in step with periodFor, so the label
        // and the dates agree.
        QCOMPARE(db::periodLabel("week"), QString("This year"));
        // The label is looked up in the language of the moment of the call, so a switch shows at
        // once.
        l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(db::periodLabel("month"), QString("Deze maand"));
    }

    // Setting a value equal to the present one still emits the signal: two calls with the same
    // period count as two changes. A check for equality in the setter would break this.
    void bookPeriodEverySetIsAChange() {
        auto& notifier = db::bookPeriod();
        QSignalSpy spy(&notifier, &BookPeriodNotifier::changed);
        // The period is shared, so the test sets back the value it found and leaves later tests
        // what they would have had.
        BookPeriod same = notifier.value();
        notifier.set(same);
        notifier.set(same);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(notifier.value().from, same.from);
    }

    // desktop_books::money, the books' own euro text.
    void money_data() {
        // Values are JSON text so that a row can tell the number 250 from the text "250", and 12.0
        // from 12.5. The column blankZero is the result with the second argument true.
        QTest::addColumn<QString>("value"); // JSON
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("blankZero");
        QTest::newRow("thousands") << "123456"
                                   << "€ 1.234,56"
                                   << "€ 1.234,56";
        // The minus sign comes before the euro sign, not between it and the digits.
        QTest::newRow("negative") << "-123456"
                                  << "-€ 1.234,56"
                                  << "-€ 1.234,56";
        // Amounts under a euro keep a 0 before the comma and two digits after it.
        QTest::newRow("five cents") << "5"
                                    << "€ 0,05"
                                    << "€ 0,05";
        // In whole numbers -5 / 100 is 0, which has no sign, so the sign must be taken from the
        // amount itself and not from its euros.
        QTest::newRow("minus five cents") << "-5"
                                          << "-€ 0,05"
                                          << "-€ 0,05";
        QTest::newRow("a million") << "100000000"
                                   << "€ 1.000.000,00"
                                   << "€ 1.000.000,00";
        // The one row where the two forms differ: a zero can be left blank, while other amounts
        // are not touched by that option.
        QTest::newRow("zero") << "0"
                              << "€ 0,00"
                              << "";
        // Amounts may come as text holding a whole number of cents; they read as the number would.
        QTest::newRow("numeric text") << "\"250\""
                                      << "€ 2,50"
                                      << "€ 2,50";
        QTest::newRow("signed text") << "\"-250\""
                                     << "-€ 2,50"
                                     << "-€ 2,50";
        // Half a cent is not rounded. The dash shows that there was a value which is no amount.
        QTest::newRow("fraction") << "12.5"
                                  << "\u2014"
                                  << "\u2014";
        // A whole-valued number is a whole number wherever it is read.
        QTest::newRow("whole float") << "12.0"
                                     << "€ 0,12"
                                     << "€ 0,12";
        // Nothing is no amount; anything else that is no whole number could
        // not be read and says so.
        QTest::newRow("nothing") << "null"
                                 << ""
                                 << "";
        // A decimal comma makes the text no whole number of cents, even though it looks like
        // euros.
        QTest::newRow("other text") << "\"12,50\""
                                    << "\u2014"
                                    << "\u2014";
        // The largest 64-bit amount must pass through whole; a floating-point step on the way
        // would lose its last digits.
        QTest::newRow("largest") << "9223372036854775807"
                                 << "€ 92.233.720.368.547.758,07"
                                 << "€ 92.233.720.368.547.758,07";
        // This amount has no positive counterpart in 64 signed bits, so simply turning its sign
        // would overflow. The last digits must read 08 where the largest amount ends in 07.
        QTest::newRow("smallest") << "-9223372036854775808"
                                  << "-€ 92.233.720.368.547.758,08"
                                  << "-€ 92.233.720.368.547.758,08";
        // Twenty digits do not fit, and the result is the dash and not a cut-off or clamped
        // amount.
        QTest::newRow("beyond 64 bits") << "\"99999999999999999999\""
                                        << "\u2014"
                                        << "\u2014";
    }
    void money() {
        QFETCH(QString, value);
        Json v = Json::parse(value.toStdString());
        QTEST(db::money(v), "plain");
        QTEST(db::money(v, true), "blankZero");
    }

    // The amount of a CSV cell.
    void csvAmount_data() {
        // The CSV form has no euro sign and no thousands points, only a decimal comma.
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no thousands separators") << qint64(123456) << "1234,56";
        // As with money, the sign must survive although the euro part is 0.
        QTest::newRow("minus five cents") << qint64(-5) << "-0,05";
        QTest::newRow("zero") << qint64(0) << "0,00";
        QTest::newRow("a million") << qint64(100000000) << "1000000,00";
        QTest::newRow("negative euros") << qint64(-100) << "-1,00";
    }
    void csvAmount() {
        QFETCH(qint64, cents);
        QTEST(db::csvAmount(cents), "expected");
    }

    // A VAT box figure, whole euros as the service sends them.
    void vatEuros_data() {
        // Each row is one box as the answer would hold it. The text null stands for a box that is
        // left out of the answer altogether.
        QTest::addColumn<QString>("box"); // JSON of a box
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("vat");
        // A bare number is the VAT of the box. It has no base, so the test expects an empty base,
        // and a zero is shown as an amount.
        QTest::newRow("plain zero") << "0"
                                    << ""
                                    << "€ 0";
        // A box that is absent shows a dash, which keeps it apart from a box of 0.
        QTest::newRow("missing") << "null"
                                 << ""
                                 << "—";
        // These are euros and not cents, and they get no thousands point: 12345 is € 12345, where
        // money would make it € 123,45.
        QTest::newRow("object") << "{\"base\": 12345, \"vat\": 2592}"
                                << "€ 12345"
                                << "€ 2592";
        // In an object, a missing half shows a dash of its own while the other half is still
        // shown.
        QTest::newRow("vat without base") << "{\"vat\": 40}"
                                          << "—"
                                          << "€ 40";
        QTest::newRow("base without vat") << "{\"base\": 100}"
                                          << "€ 100"
                                          << "—";
        // The minus sign stands after the euro sign here, unlike in money.
        QTest::newRow("numeric text") << "\"-310\""
                                      << ""
                                      << "€ -310";
    }
    void vatEuros() {
        QFETCH(QString, box);
        Json j = Json::object();
        j["boxes"] = Json::object();
        Json b = Json::parse(box.toStdString());
        // Null is not stored, so that readVatReturn meets an answer without the key "1a".
        if (!b.is_null())
            j["boxes"]["1a"] = b;
        VatBox got = readVatReturn(j).box("1a");
        QFETCH(QString, base);
        // Only an object can have a base. For the other shapes the test puts empty text itself
        // instead of the dash that vatEuros gives for a missing value.
        QCOMPARE(got.isObject ? db::vatEuros(got.base) : QString(), base);
        QTEST(db::vatEuros(got.vat), "vat");
    }

    // Each value goes through both readers, since cents and date must each cope with whatever the
    // answer holds.
    void readers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("date");
        QTest::newRow("number") << "42" << qint64(42) << "42";
        QTest::newRow("text") << "\"-7\"" << qint64(-7) << "-7";
        // The date reader drops the time, and the cents reader finds no whole number and gives 0.
        QTest::newRow("date with time") << "\"2026-03-01T10:00:00Z\"" << qint64(0) << "2026-03-01";
        // Text shorter than a date is returned as it is, not padded or refused; the same text is a
        // whole number for the cents reader.
        QTest::newRow("short text") << "\"2026\"" << qint64(2026) << "2026";
        // Nothing is no amount; anything else that is no whole number could
        // not be read and says so.
        QTest::newRow("nothing") << "null" << qint64(0) << "";
        // The cents reader gives 0 here although the value could not be read. A caller that has to
        // show the difference needs money, which gives a dash.
        QTest::newRow("fraction") << "1.5" << qint64(0) << "1.5";
        // A leading plus is accepted for an amount, but the date reader keeps it in its text.
        QTest::newRow("plus sign") << "\"+5\"" << qint64(5) << "+5";
        // A sign without digits is no number.
        QTest::newRow("sign alone") << "\"-\"" << qint64(0) << "-";
    }
    void readers() {
        QFETCH(QString, value);
        Json v = Json::parse(value.toStdString());
        QTEST(qint64(db::cents(v)), "cents");
        QTEST(db::date(v), "date");
    }

    void labels() {
        QCOMPARE(db::kind("LIABILITY"), QString("Liabilities"));
        // A kind that has no label is shown by its code, so it stays visible.
        QCOMPARE(db::kind("OTHER"), QString("OTHER"));
        QCOMPARE(db::source(Json("OPENING_BANK_BALANCE")), QString("Opening"));
        QCOMPARE(db::source(Json("PAYROLL_MONTH")), QString("Payroll"));
        // No source gives empty text, while an unknown one, as in the next line, is shown by its
        // code.
        QCOMPARE(db::source(Json()), QString());
        QCOMPARE(db::source(Json("MANUAL")), QString("MANUAL"));
    }

    // The running sum must be wider than 64 bits and be limited only when it is read, so that
    // later amounts can bring it back into range.
    void totalsCannotOverflow() {
        CentsTotal t;
        t.add(std::numeric_limits<std::int64_t>::max());
        t.add(std::numeric_limits<std::int64_t>::max());
        // Twice the maximum is 2^64 - 2, which does not fit, so the value read is the maximum.
        QCOMPARE(t.value(), std::numeric_limits<std::int64_t>::max());
        t.add(std::numeric_limits<std::int64_t>::min());
        t.add(std::numeric_limits<std::int64_t>::min());
        t.add(-5);
        // The full sum is (2^64 - 2) - 2^64 - 5 = -7. Had each addition been limited, the steps
        // would be the maximum, -1 and the minimum, and the result would have stuck there.
        QCOMPARE(t.value(), std::int64_t(-7));
    }

    // Search, sort and totals of the grid's model and proxy.
    // The search finds texts beyond Latin-1 (accents, Arabic, a character
    // outside the basic plane) whole, in any case, and no part of a character.
    void searchBeyondAscii_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("found");
        // Upper and lower case match for accented letters too: ZOË finds Zoë.
        QTest::newRow("accent") << QString::fromUtf8("ZOË") << QList<int>{0};
        // An accent is part of the letter and is not stripped for the search.
        QTest::newRow("plain e is not ë") << QString::fromUtf8("zoe") << QList<int>{};
        QTest::newRow("arabic") << QString::fromUtf8("مخبز") << QList<int>{1};
        QTest::newRow("emoji") << QString::fromUtf8("☕🥐") << QList<int>{2};
        // The dates are searched as well, and all three rows hold 2026.
        QTest::newRow("every row") << QString("2026") << QList<int>{0, 1, 2};
    }
    void searchBeyondAscii() {
        QFETCH(QString, query);
        QFETCH(QList<int>, found);
        BookModel model;
        BookProxy proxy;
        // The proxy is attached while the model is still empty, so it has to take up the rows when
        // setBook brings them.
        proxy.setBookModel(&model);
        model.setBook({{"Date", 2, false}, {"Name", 5, false}},
                      {{QString("2026-03-01"), QString::fromUtf8("Café Zoë")},
                       {QString("2026-03-02"), QString::fromUtf8("مخبز النور")},
                       {QString("2026-03-03"), QString::fromUtf8("Bar ☕🥐")}});
        proxy.setSearch(query);
        QCOMPARE(proxy.order(), found);
    }

    // Equal texts read from one answer are kept once, under one number, in
    // every lane; different ones stay as read, and a grid of the records
    // still shows them after the records are gone.
    void sharedTexts() {
        // Two lanes, 0 and 1. Each hands out numbers for texts, and any of those numbers can be
        // looked up in the shared store.
        SharedTexts shared(2);
        SharedTexts::Lane& texts = shared.lane(0);
        const SharedTexts::Id a = texts(QString("2026-03-01"));
        // Equality of numbers stands for equality of texts, so the second reading must return the
        // first number.
        QCOMPARE(texts(QString("2026-03-01")), a);
        QCOMPARE(shared.text(a), QString("2026-03-01"));
        const SharedTexts::Id c = texts(QString("2026-03-02"));
        QVERIFY(c != a);
        QCOMPARE(shared.text(c), QString("2026-03-02"));
        // A null text and an empty one both get the fixed number for empty.
        QCOMPARE(texts(QString()), SharedTexts::kEmpty);
        QCOMPARE(texts(QString("")), SharedTexts::kEmpty);
        QVERIFY(shared.text(SharedTexts::kEmpty).isEmpty());
        const SharedTexts::Id other = shared.lane(1)(QString::fromUtf8("مخبز النور"));
        // Numbers from different lanes must not collide, because text() is given the number
        // without its lane.
        QVERIFY(other != a && other != c);
        QCOMPARE(shared.text(other), QString::fromUtf8("مخبز النور"));
        // Adding texts, in this lane or the other, must not disturb one stored earlier.
        QCOMPARE(shared.text(a), QString("2026-03-01"));
        // A text longer than a block of the store.
        const QString longText(100000, QChar(u'x'));
        QCOMPARE(shared.text(texts(longText)), longText);
        // The store must go on properly after the oversized text.
        QCOMPARE(shared.text(texts(QString("after"))), QString("after"));

        const Json line =
            Json::parse(R"({"booking_date": "2026-03-01", "counterparty": "Shop", "status": "OPEN"})");
        const BankRecord one = readBankLine(line, texts);
        const BankRecord two = readBankLine(line, texts);
        QCOMPARE(one.counterparty, two.counterparty);
        // The record's date is the number handed out at the top of this test: same lane, same
        // text.
        QCOMPARE(one.date, a);
        // The same bytes read in different ways, twice: each member keeps its own text.
        const Json spaced = Json::parse(
            R"({"booking_date": "2026-03-01T10:00:00", "counterparty": "Shop  two", "description": "Shop  two"})");
        // The second round meets texts that the lane already knows. Counterparty and description
        // come from the same bytes, but only the description has its double blank reduced to one,
        // so a remembered result of one must not be used for the other.
        for (int i = 0; i < 2; ++i) {
            const BankRecord r = readBankLine(spaced, texts);
            QCOMPARE(shared.text(r.counterparty), QString("Shop  two"));
            QCOMPARE(shared.text(r.description), QString("Shop two"));
            // The time is cut off before the text is looked up, so this date shares the number of
            // the plain one.
            QCOMPARE(r.date, a);
        }

        BookModel model;
        {
            // The records are a temporary and the grid ends with this block, so the data moved
            // into the model must itself keep the shared texts alive.
            BookGrid grid = bankGrid(readBankLines(Json::array({line})), QStringLiteral("ALL"));
            model.setData(std::move(grid.data));
        }
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("Shop"));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QString("2026-03-01"));
    }

    void searchSortTotals() {
        BookModel model;
        BookProxy proxy;
        proxy.setBookModel(&model);
        QList<Col> cols = {{"Date", 2, false}, {"Supplier", 5, false}, {"Total", 2, true}};
        // The last row has no supplier, and the suppliers mix upper and lower case, which the
        // searches and sorts below rely on.
        std::vector<BookRow> rows = {
            {QString("2026-03-02"), QString("shop"), Cents{200}},
            {QString("2026-03-01"), QString("Bakery"), Cents{-500}},
            {QString("2026-03-03"), QString("SHOP two"), Cents{0}},
            {QString("2026-03-04"), Cell{}, Cents{123456}},
        };
        model.setBook(cols, rows);
        QCOMPARE(proxy.order(), (QList<int>{0, 1, 2, 3}));

        // A query of blanks only is no query.
        proxy.setSearch("   ");
        QCOMPARE(proxy.order().size(), 4);
        // Blanks around the query are dropped and case is ignored, so rows 0 and 2 remain.
        proxy.setSearch(" SHOP ");
        QCOMPARE(proxy.order(), (QList<int>{0, 2}));
        // The totals cover the rows in the given order list and not the whole book: 200 + 0 = 200,
        // without the -500 and 123456 that the search hid.
        BookRow totals = totalsRow(model, proxy.order());
        QCOMPARE(std::get<QString>(totals[0]), QString("Total"));
        QVERIFY(std::holds_alternative<std::monostate>(totals[1]));
        QCOMPARE(std::get<Cents>(totals[2]).value, std::int64_t(200));

        // Amounts are found by their shown text. 123456 cents reads € 1.234,56, so "1.234" matches
        // and "1234" below does not.
        proxy.setSearch("1.234");
        QCOMPARE(proxy.order(), (QList<int>{3}));
        proxy.setSearch("1234");
        QCOMPARE(proxy.order(), QList<int>{});
        totals = totalsRow(model, proxy.order());
        // With no rows the sum is an empty cell and not € 0,00, though the label stays.
        QVERIFY(std::holds_alternative<std::monostate>(totals[2]));
        QCOMPARE(std::get<QString>(totals[0]), QString("Total"));

        proxy.setSearch("");
        proxy.sort(2, Qt::AscendingOrder);
        // Amounts sort by value and not by text: -500, 0, 200, 123456 are rows 1, 2, 0, 3.
        QCOMPARE(proxy.order(), (QList<int>{1, 2, 0, 3}));
        proxy.sort(2, Qt::DescendingOrder);
        QCOMPARE(proxy.order(), (QList<int>{3, 0, 2, 1}));
        proxy.sort(1, Qt::AscendingOrder);
        // The empty cell first, then by lower-case text.
        QCOMPARE(proxy.order(), (QList<int>{3, 1, 0, 2}));
        proxy.sort(0, Qt::AscendingOrder);
        // Dates are year first with fixed widths, so their text order is their date order.
        QCOMPARE(proxy.order(), (QList<int>{1, 0, 2, 3}));

        // The sort and search stay when the model gets other rows.
        proxy.setSearch("shop");
        proxy.sort(2, Qt::DescendingOrder);
        model.setBook(cols, {{QString("2026-04-01"), QString("shop a"), Cents{1}},
                             {QString("2026-04-02"), QString("shop b"), Cents{9}},
                             {QString("2026-04-03"), QString("other"), Cents{5}}});
        // The search keeps rows 0 and 1 of the new book, and the falling sort puts 9 before 1.
        // Their sum, below, is 10, without the hidden 5.
        QCOMPARE(proxy.order(), (QList<int>{1, 0}));
        totals = totalsRow(model, proxy.order());
        QCOMPARE(std::get<Cents>(totals[2]).value, std::int64_t(10));
    }

    // Rows with equal cells keep the book's order in either direction; the
    // keyboard's place (a persistent index) follows its row through a sort,
    // and goes when a search hides its row.
    void sortKeepsTiesAndPlaces() {
        BookModel model;
        BookProxy proxy;
        proxy.setBookModel(&model);
        model.setBook({{"Name", 1, false}, {"Total", 1, true}}, {{QString("b"), Cents{2}},
                                                                 {QString("A"), Cents{2}},
                                                                 {QString("a"), Cents{1}},
                                                                 {Cell{}, Cents{0, std::nullopt, true}}});
        proxy.sort(0, Qt::AscendingOrder);
        // The empty name comes first. "A" and "a" are equal without case, so row 1 stays before
        // row 2.
        QCOMPARE(proxy.order(), (QList<int>{3, 1, 2, 0}));
        proxy.sort(0, Qt::DescendingOrder);
        // Merely reversing the rising order would give 0, 2, 1, 3. The tie between rows 1 and 2
        // must keep the book's order here too.
        QCOMPARE(proxy.order(), (QList<int>{0, 1, 2, 3}));
        proxy.sort(1, Qt::AscendingOrder);
        QCOMPARE(proxy.order(), (QList<int>{3, 2, 0, 1}));
        proxy.sort(1, Qt::DescendingOrder);
        // Again not a plain reversal, which would put row 1 before row 0 although both hold 2.
        QCOMPARE(proxy.order(), (QList<int>{0, 1, 2, 3}));

        // The first row shown at this point is row 0 of the book.
        const QPersistentModelIndex place(proxy.index(0, 1));
        proxy.sort(1, Qt::AscendingOrder);
        // The rising order is 3, 2, 0, 1, so row 0 of the book is now the third row shown.
        QCOMPARE(place.row(), 2);
        QCOMPARE(place.column(), 1);
        QCOMPARE(proxy.mapToSource(place).row(), 0);
        proxy.setSearch("a");
        // Only the names "A" and "a" match. The sort by total still holds, so row 2 with 1 cent
        // comes before row 1 with 2.
        QCOMPARE(proxy.order(), (QList<int>{2, 1}));
        QVERIFY(!place.isValid());
    }

    // The search looks in every cell's display text, amounts as shown; a
    // text shared by many rows is found in each of them.
    void searchOfTheColumns_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("shared text") << "shop" << QList<int>{0, 2};
        // Part of € 1.234,56, the shown text of 123456 cents.
        QTest::newRow("amount as shown") << "1.234,5" << QList<int>{1};
        // Row 0 has Shop beside € 1,00. A search over the cells joined together could match across
        // the border between them.
        QTest::newRow("across cells finds nothing") << "shop€" << QList<int>{};
        // A match may end at the last character of a text.
        QTest::newRow("end of one text") << "ry" << QList<int>{1};
    }
    void searchOfTheColumns() {
        QFETCH(QString, query);
        QFETCH(QList<int>, found);
        const QString shop("Shop");
        BookData data =
            BookData::of({{"Name", 1, false}, {"Total", 1, true}},
                         {{shop, Cents{100}}, {QString("Bakery"), Cents{123456}}, {shop, Cents{-5}}});
        // At this level nothing prepares the query: it is passed in lower case and as UTF-8. The
        // answer holds one flag for each row.
        const std::vector<bool> hits = data.matches(query.toLower().toUtf8());
        QList<int> got;
        for (int r = 0; r < data.rowCount(); ++r)
            if (hits[std::size_t(r)])
                got << r;
        QCOMPARE(got, found);
    }

    void negativeTotalIsRed() {
        BookModel model;
        model.setBook({{"A", 1, false}, {"B", 1, true}}, {{QString("x"), Cents{-5}}});
        BookRow totals = totalsRow(model, {0});
        // The total carries no colour of its own, so a negative one turns red by default.
        QCOMPARE(cellColor(totals[1]), books_colors::red);
        QCOMPARE(cellText(totals[1]), QString("-€ 0,05"));
        // A colour set on the cell goes before the red of a negative amount.
        QCOMPARE(cellColor(Cents{-5, books_colors::ink}), books_colors::ink);
    }

    void csvOfTheSearchedRow() {
        QList<Col> cols = {{"Date", 2, false}, {"Supplier", 5, false}, {"Total", 2, true}};
        std::vector<BookRow> rows = {
            {QString("2026-03-01"), QString("Shop \"A\""), Cents{123456}},
            {QString("2026-03-02"), QString("Other"), Cents{1}},
        };
        // The last argument lists the rows to write and their order, which is how a search limits
        // the export.
        QByteArray bytes = csvBytes(cols, rows, {0});
        // Exact bytes: the UTF-8 mark in front, quotes around every field, amounts and headings
        // included, and quotes inside a field doubled.
        QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF"
                                   "\"Date\";\"Supplier\";\"Total\"\n"
                                   "\"2026-03-01\";\"Shop \"\"A\"\"\";\"1234,56\"\n"));
        // An export without rows still has its heading line.
        QCOMPARE(csvBytes(cols, rows, {}), QByteArray("\xEF\xBB\xBF\"Date\";\"Supplier\";\"Total\"\n"));
    }

    void csvReparsed() {
        QList<Col> cols = {
            {"Datum", 2, false}, {"Leverancier; naam", 5, false}, {"Bedrag", 2, true}, {"Leeg", 1, false}};
        // Texts that start with =, +, -, @, a tab or a carriage return get an apostrophe in front,
        // since a spreadsheet could take them for a formula. Separators, quotes and line breaks
        // inside cells test the quoting at the same time.
        std::vector<BookRow> rows = {
            {QString("2026-03-01"), QString("=HYPERLINK(\"x\")"), Cents{-5}, Cell{}},
            {QString("2026-03-02"), QString("+31 Bakkerij; \"De Korf\""), Cents{0}, QString("a\nb")},
            {QString("2026-03-03"), QString("@home"), Cents{100000000}, QString("-")},
            {QString("2026-03-04"), QString("\tTab"), Cents{-123456}, QString("\rCR")},
            {QString("2026-03-05"), QString("Café Ünal"), Cents{7}, QString("plain - text")},
        };
        // The last row of the book is asked for first, so the lines checked below follow this list
        // and not the book.
        QByteArray bytes = csvBytes(cols, rows, {4, 0, 1, 2, 3});
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\n"));
        QVERIFY(!bytes.contains('\r') || bytes.contains("'\rCR"));
        // The mark is three bytes in UTF-8; left in, it would become part of the first heading.
        auto table = parseCsv(bytes.mid(3));
        QCOMPARE(table.size(), 6);
        QCOMPARE(table[0], (QStringList{"Datum", "Leverancier; naam", "Bedrag", "Leeg"}));
        // A dash further on in the text needs no apostrophe.
        QCOMPARE(table[1], (QStringList{"2026-03-05", "Café Ünal", "0,07", "plain - text"}));
        // Amounts are exempt: -0,05 starts with a minus but must stay a number for the
        // spreadsheet. An empty cell stays empty.
        QCOMPARE(table[2], (QStringList{"2026-03-01", "'=HYPERLINK(\"x\")", "-0,05", ""}));
        QCOMPARE(table[3], (QStringList{"2026-03-02", "'+31 Bakkerij; \"De Korf\"", "0,00", "a\nb"}));
        // A dash on its own is a text that starts with a dash, so it does get the apostrophe.
        QCOMPARE(table[4], (QStringList{"2026-03-03", "'@home", "1000000,00", "'-"}));
        QCOMPARE(table[5], (QStringList{"2026-03-04", "'\tTab", "-1234,56", "'\rCR"}));
    }

    void purchases_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("all") << "ALL" << QStringList{"P1", "P2", "P3", "P4"};
        // Only P1 has something left to pay. P3 shows nothing paid either, but it is reversed and
        // so not owed.
        QTest::newRow("unpaid") << "OPEN" << QStringList{"P1"};
        // Paid means nothing left to pay, so the overpaid P4 is in. The reversed P3 is in neither
        // group and shows only under ALL.
        QTest::newRow("paid") << "PAID" << QStringList{"P2", "P4"};
    }
    void purchases() {
        QFETCH(QString, filter);
        Json answer = js(R"([
          {"invoice_date": "2026-03-01T00:00:00", "supplier": "Partial", "invoice_number": "P1", "accounts": "4000",
           "net_cents": 8264, "vat_cents": "1736", "gross_cents": 10000, "paid_cents": 6000, "credited_cents": 0,
           "status": "POSTED", "document_id": "d1"},
          {"invoice_date": "2026-03-02", "supplier": "Full", "invoice_number": "P2", "gross_cents": 5000,
           "paid_cents": 5000, "status": "POSTED", "paid_on": "2026-03-10"},
          {"invoice_date": "2026-03-03", "supplier": "Reversed", "invoice_number": "P3", "gross_cents": 7000,
           "paid_cents": 0, "status": "REVERSED", "paid_on": "2026-03-11"},
          {"invoice_date": "2026-03-04", "supplier": "Over", "invoice_number": "P4", "gross_cents": 1000,
           "paid_cents": 1500, "credited_cents": 0, "status": "POSTED"}
        ])");
        auto records = readPurchases(answer);
        BookGrid g = purchaseGrid(records, filter);
        QStringList numbers;
        for (int r = 0; r < g.data.rowCount(); ++r)
            numbers << cellText(g.data.cell(r, 2));
        QTEST(numbers, "numbers");
        QCOMPARE(g.data.columns().size(), 9);
        QCOMPARE(g.data.columns()[7].label, QString("Unpaid"));
        // The checks below name rows by their place in the whole book, which a filter would shift.
        if (filter != "ALL")
            return;
        QCOMPARE(cellText(g.data.cell(0, 0)), QString("2026-03-01"));
        // What is left is gross less paid less credited: 10000 - 6000 - 0 = 4000 cents.
        QCOMPARE(cellText(g.data.cell(0, 7)), QString("€ 40,00"));
        QCOMPARE(cellColor(g.data.cell(0, 7)), books_colors::amber);
        QCOMPARE(cellText(g.data.cell(0, 5)), QString("€ 17,36"));
        QCOMPARE(cellText(g.data.cell(1, 7)), QString("€ 0,00"));
        QCOMPARE(cellColor(g.data.cell(1, 7)), books_colors::ink);
        QCOMPARE(cellText(g.data.cell(1, 8)), QString("2026-03-10"));
        // A reversed invoice owes nothing, although its 7000 cents were never paid.
        QCOMPARE(cellText(g.data.cell(2, 7)), QString("€ 0,00"));
        QCOMPARE(cellColor(g.data.cell(2, 7)), books_colors::ink);
        // The last column shows the reversal even though this invoice has a payment date.
        QCOMPARE(cellText(g.data.cell(2, 8)), QString("Reversed"));
        // 1000 - 1500 = -500: an overpayment is shown as a negative amount in red, not cut off at
        // zero.
        QCOMPARE(cellText(g.data.cell(3, 7)), QString("-€ 5,00"));
        QCOMPARE(cellColor(g.data.cell(3, 7)), books_colors::red);
        // The grid's records list leads from a shown row back to its record, which a filter makes
        // necessary because rows then no longer match record numbers.
        QCOMPARE(records[std::size_t(g.records[0])].documentId, QString("d1"));
    }

    void bank_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("statuses");
        QTest::newRow("all") << "ALL" << QStringList{"Open", "Booked", "Duplicate?", "PENDING"};
        // Open is everything that is not booked, so a possible duplicate and a status unknown to
        // the grid stay in sight.
        QTest::newRow("open") << "OPEN" << QStringList{"Open", "Duplicate?", "PENDING"};
        QTest::newRow("booked") << "BOOKED" << QStringList{"Booked"};
    }
    void bank() {
        QFETCH(QString, filter);
        Json answer = js(R"([
          {"booking_date": "2026-03-01", "counterparty": "Shop", "description": "two\n lines  and\tblanks",
           "amount_cents": -1250, "status": "OPEN"},
          {"booking_date": "2026-03-02", "counterparty": "Client", "amount_cents": "5000", "status": "BOOKED",
           "invoices": "F-1", "booked_to": "8000"},
          {"booking_date": "2026-03-03", "amount_cents": 12.5, "status": "REVIEW_DUPLICATE", "booked_to": "1300"},
          {"booking_date": "2026-03-04", "amount_cents": 0, "status": "PENDING"}
        ])");
        BookGrid g = bankGrid(readBankLines(answer), filter);
        QStringList statuses;
        for (int r = 0; r < g.data.rowCount(); ++r)
            statuses << cellText(g.data.cell(r, 4));
        QTEST(statuses, "statuses");
        if (filter != "ALL")
            return;
        // A run of blanks, tabs and line breaks becomes one blank, so the description fits on one
        // line.
        QCOMPARE(cellText(g.data.cell(0, 2)), QString("two lines and blanks"));
        QCOMPARE(cellColor(g.data.cell(0, 3)), books_colors::red);
        QCOMPARE(cellColor(g.data.cell(1, 3)), books_colors::green);
        // This line has both invoices and an account it was booked to; the invoices come first.
        QCOMPARE(cellText(g.data.cell(1, 5)), QString("F-1"));
        // An amount that could not be read is never shown as a zero.
        QCOMPARE(cellText(g.data.cell(2, 3)), QString::fromUtf8("\u2014"));
        QCOMPARE(cellColor(g.data.cell(2, 3)), books_colors::grey);
        // Without invoices the same column shows the account.
        QCOMPARE(cellText(g.data.cell(2, 5)), QString("1300"));
        QCOMPARE(cellText(g.data.cell(3, 5)), QString());
    }

    void sales() {
        Json answer = js(R"([{"sales_date": "2026-03-01", "source": "Till", "gross_9_cents": 10900,
          "gross_21_cents": 12100, "vat_9_cents": 900, "vat_21_cents": "2100", "cash_cents": 3000,
          "card_cents": 20000, "online_cents": 0, "status": "POSTED"},
          {"sales_date": "2026-03-02", "source": "Web", "status": "DRAFT"}])");
        BookGrid g = salesGrid(readSalesDays(answer));
        QCOMPARE(g.data.columns().size(), 9);
        QCOMPARE(cellText(g.data.cell(0, 4)), QString("€ 30,00"));
        QCOMPARE(cellText(g.data.cell(0, 8)), QString("Booked"));
        QCOMPARE(cellText(g.data.cell(1, 8)), QString("DRAFT"));
        // This day has no amounts at all in the answer. A missing amount counts as zero here,
        // unlike the unreadable one in the bank book.
        QCOMPARE(cellText(g.data.cell(1, 2)), QString("€ 0,00"));
    }

    void ledger() {
        Json answer =
            js(R"({"accounts": [{"code": 1300, "name": "Debtors", "kind": "ASSET", "openingCents": -500,
          "debitCents": -100, "creditCents": 0, "closingCents": -600}]})");
        BookGrid g = ledgerGrid(readTrialBalance(answer));
        // The code came as a number and is turned into text.
        QCOMPARE(cellText(g.data.cell(0, 0)), QString("1300"));
        QCOMPARE(cellText(g.data.cell(0, 2)), QString("Assets"));
        QCOMPARE(cellText(g.data.cell(0, 6)), QString("-€ 6,00"));
        // The ledger gives its amounts the ink colour, since a negative balance is ordinary there.
        QCOMPARE(cellColor(g.data.cell(0, 6)), books_colors::ink);
        QCOMPARE(cellColor(g.data.cell(0, 3)), books_colors::ink);
        BookModel model;
        model.setData(std::move(g.data));
        // The total has no such colour, so the sum of -100 is red by the default rule.
        QCOMPARE(cellColor(totalsRow(model, {0})[4]), books_colors::red);
    }

    void accountLinesAndJournal() {
        AccountLines a = readAccountLines(js(R"({"openingCents": "100", "closingCents": 1.5, "lines": [
            {"date": "2026-01-02", "debitCents": 100, "creditCents": 0, "balanceCents": 200}]})"));
        QCOMPARE(a.opening, std::int64_t(100));
        // A closing balance of 1.5 cents cannot be read and becomes 0, by the same rule as the
        // cents reader.
        QCOMPARE(a.closing, std::int64_t(0));
        BookGrid g = accountGrid(a);
        // Texts missing from the line become empty cells.
        QCOMPARE(cellText(g.data.cell(0, 1)), QString());
        QCOMPARE(cellText(g.data.cell(0, 2)), QString());

        auto journal = readJournal(js(R"({"journals": [{"date": "2026-01-02", "source": "PURCHASE_INVOICE",
            "status": "REVERSED", "totalCents": 12345, "lines": [{"code": "4000", "name": "Costs",
            "debitCents": 0, "creditCents": 12345}]}]})"));
        QCOMPARE(journal.size(), std::size_t(1));
        QVERIFY(journal[0].reversed);
        // Zero is blanked, so a journal line shows an amount only on the side where it has one.
        QCOMPARE(db::money(journal[0].lines[0].debit, true), QString());
        QCOMPARE(db::money(journal[0].lines[0].credit, true), QString("€ 123,45"));
    }

    void profitAndLoss() {
        auto accounts = readTrialBalance(js(R"({"accounts": [
          {"code": "8000", "name": "Sales", "kind": "REVENUE", "debitCents": 10000, "creditCents": 110000},
          {"code": "4000", "name": "Rent", "kind": "EXPENSE", "debitCents": 30000, "creditCents": 0},
          {"code": "4100", "name": "Even", "kind": "EXPENSE", "debitCents": 500, "creditCents": 500},
          {"code": "1000", "name": "Bank", "kind": "ASSET", "debitCents": 999, "creditCents": 0}]})"));
        // The namespace is needed: inside this class the plain name means the test slot, which
        // hides the function.
        Statement s = kwantel::profitAndLoss(accounts);
        QCOMPARE(s.sections.size(), std::size_t(2));
        QCOMPARE(s.sections[0].lines.size(), std::size_t(1));
        // Revenue counts credit less debit: 110000 - 10000 = 100000.
        QCOMPARE(s.sections[0].total, std::int64_t(100000));
        // Account 4100 comes to 500 - 500 = 0 and gets no line; the bank account is an asset and
        // does not belong in this statement.
        QCOMPARE(s.sections[1].lines.size(), std::size_t(1));
        QCOMPARE(s.sections[1].lines[0].amount, std::int64_t(30000));
        QCOMPARE(s.totals[0].label, QString("Result before tax"));
        // Revenue less expenses: 100000 - 30000 = 70000.
        QCOMPARE(s.totals[0].amount, std::int64_t(70000));
    }

    void balanceSheet_data() {
        QTest::addColumn<QString>("accounts");
        QTest::addColumn<QList<qint64>>("totals");
        QTest::addColumn<qint64>("result");
        // Even an empty book has its equity section with the result line, which the test reads
        // without looking first.
        QTest::newRow("no accounts") << "[]" << QList<qint64>{0, 0} << qint64(0);
        // Closing balances are debit positive and credit negative. The result is 700000 - 200000 =
        // 500000, and with liabilities of 100000 and no equity the other side comes to 600000,
        // equal to the assets. So there are two totals and no difference.
        QTest::newRow("balanced") << R"([{"kind": "ASSET", "closingCents": 600000},
            {"kind": "LIABILITY", "closingCents": -100000}, {"kind": "EQUITY", "closingCents": -0},
            {"kind": "REVENUE", "closingCents": -700000}, {"kind": "EXPENSE", "closingCents": 200000}])"
                                  << QList<qint64>{600000, 600000} << qint64(500000);
        // 1000 - 3000 = -2000 does not cancel out, so a third total shows the difference.
        QTest::newRow("does not balance") << R"([{"kind": "ASSET", "closingCents": 1000},
            {"kind": "LIABILITY", "closingCents": -3000}])"
                                          << QList<qint64>{1000, 3000, -2000} << qint64(0);
    }
    void balanceSheet() {
        QFETCH(QString, accounts);
        QFETCH(QList<qint64>, totals);
        Json answer = Json::object();
        answer["accounts"] = Json::parse(accounts.toStdString());
        Statement s = kwantel::balanceSheet(readTrialBalance(answer));
        QList<qint64> got;
        for (const auto& t : s.totals)
            got << t.amount;
        QCOMPARE(got, totals);
        // The third section is the equity, and its last line is the result of the year, added from
        // the revenue and expense accounts.
        const auto& equity = s.sections[2];
        QCOMPARE(equity.lines.back().name, QString("Result this year"));
        QTEST(qint64(equity.lines.back().amount), "result");
        if (totals.size() == 3)
            QCOMPARE(s.totals[2].label, QString("Difference (check)"));
    }

    void vatReturn() {
        // Several shapes of a box at once: an object with a null half, a bare number and an array.
        VatReturn r = readVatReturn(js(R"({"boxes": {"5g": {"base": null, "vat": "1234"}, "1a": 5, "x": []},
            "start": "2026-01-01", "end": "2026-03-31", "status": "FILED", "label": "Q1 2026",
            "cents": {"5g": 123400, "1a": "9"}})"));
        QVERIFY(r.filed());
        QVERIFY(!r.deadline);
        // The figure is kept as text, as the answer had it.
        QCOMPARE(r.box("5g").vat, std::optional<QString>("1234"));
        QVERIFY(r.box("5g").isObject);
        // A null base is unset, although the box itself is an object.
        QVERIFY(!r.box("5g").base);
        QVERIFY(!r.box("x").vat);
        // Asking for a box that is not in the answer gives one marked as not present, so callers
        // need not check the key first.
        QVERIFY(!r.box("9z").present);
        QCOMPARE(r.centsOf("5g"), std::optional<std::int64_t>(123400));
        // These exact cents are taken only from a number. The text "9" is left unset here, though
        // db::cents would read it.
        QVERIFY(!r.centsOf("1a"));
        QCOMPARE(r.label, QString("Q1 2026"));
        QCOMPARE(vatBoxTable().size(), 13);
        QCOMPARE(vatBoxLabel("5g"), QString("Total to pay / reclaim"));
        // An answer that is no object gives an empty return that is not filed, and reading it does
        // not fail.
        VatReturn empty = readVatReturn(js("[1,2]"));
        QVERIFY(empty.boxes.isEmpty());
        QVERIFY(!empty.filed());
    }
};

KWANTEL_TEST(BooksLogicTest)
#include "test_books_logic.moc"
