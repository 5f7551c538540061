// What the program reads from typed numbers and dates: the one number reader
// and the date field.
#include "core/date_field.h"
#include "core/l10n.h"
#include "core/numbers.h"
#include "support/screens.h"
#include "support/test_main.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using kwantel::AppLanguage;
using kwantel::DateField;
namespace numbers = kwantel::numbers;

namespace {
// Scope guard for tests that compare English texts. The destructor also runs when a failing
// QCOMPARE or QVERIFY returns early, so the next test does not inherit English. It sets Dutch
// outright and does not remember the language it found.
struct InputsInEnglish {
    InputsInEnglish() { kwantel::l10n::appLanguage().set(AppLanguage::en); }
    ~InputsInEnglish() { kwantel::l10n::appLanguage().set(AppLanguage::nl); }
};

// The data tables store these as int, a type QFETCH reads without registering the enum as a
// metatype; rulesOf casts them back. A new entry needs its own case there, or its rows run under
// the default rules.
enum RuleSet { plain, whole, signedNumber, hours, euros, signedEuros, atMost100, positive };

// Starts from the default Rules and changes just what the set is about, so the `plain` rows pin
// the defaults: fractions and zero are accepted, values below zero are refused.
numbers::Rules rulesOf(int set) {
    numbers::Rules r;
    switch (RuleSet(set)) {
    case plain:
        break;
    case whole:
        r.whole = true;
        break;
    case signedNumber:
        r.negative = true;
        break;
    case hours:
        // One minute, expressed in hours. The step decides whether a value is too small, not how
        // it is stored: 0,01 hours is 0.6 minute and rounds to one step, so it is accepted and
        // still reads as 0.01.
        r.step = 1.0 / 60.0;
        break;
    case euros:
        // Makes the reader answer in terms of amounts: letters get the example 1234,56 instead of
        // 12,5, and a fraction of a cent is refused where a plain number would take it.
        r.amount = true;
        r.step = 0.01;
        break;
    case signedEuros:
        r.amount = true;
        r.step = 0.01;
        r.negative = true;
        break;
    case atMost100:
        r.most = 100;
        break;
    case positive:
        r.zero = false;
        break;
    }
    return r;
}
} // namespace

class NumberReaderTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // A refused row carries 0.0 as a filler, since reads() does not look at the value then. An
    // accepted row expects `none`, a null string, which QString compares equal to an empty one.
    void reads_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rules");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("comma decimal") << "12,5" << int(plain) << true << 12.5 << none;
        QTest::newRow("point decimal") << "12.5" << int(plain) << true << 12.5 << none;
        QTest::newRow("blanks around") << "  7 " << int(plain) << true << 7.0 << none;
        QTest::newRow("Dutch thousands and decimals") << "1.234,56" << int(plain) << true << 1234.56 << none;
        QTest::newRow("English thousands and decimals")
            << "1,234.56" << int(plain) << true << 1234.56 << none;
        // A repeated separator cannot be a decimal mark, so this reads as thousands without doubt,
        // unlike the single point in 31.000.
        QTest::newRow("two thousands dots") << "1.234.567" << int(plain) << true << 1234567.0 << none;
        // Thousands groups follow one to three digits. Four digits before the point rule grouping
        // out, which leaves one reading: 1234.567.
        QTest::newRow("point before four digits") << "1234.567" << int(plain) << true << 1234.567 << none;
        // No grouped number starts with a lone zero, so three digits after the separator are
        // decimals here and nothing is ambiguous.
        QTest::newRow("zero point three digits") << "0.500" << int(plain) << true << 0.5 << none;
        // The ambiguous shape is one to three digits, not a lone zero, then a single separator and
        // exactly three digits. The message offers both readings in a form that is accepted when
        // typed back: 31000 without a separator, 31 without its zero decimals.
        QTest::newRow("ambiguous wage")
            << "31.000" << int(plain) << false << 0.0 << "“31.000” can be read two ways: write 31000 or 31.";
        QTest::newRow("ambiguous kilometres")
            << "1.100" << int(plain) << false << 0.0 << "“1.100” can be read two ways: write 1100 or 1,1.";
        // Ambiguity is settled before the whole-number rule: both 1000 and 1 would be allowed in
        // this field, so the rule cannot pick one.
        QTest::newRow("ambiguous in a whole field")
            << "1.000" << int(whole) << false << 0.0 << "“1.000” can be read two ways: write 1000 or 1.";
        // A comma before three digits groups thousands in English: as
        // ambiguous as the point, in every kind of field.
        QTest::newRow("ambiguous comma wage")
            << "31,000" << int(plain) << false << 0.0 << "“31,000” can be read two ways: write 31000 or 31.";
        QTest::newRow("ambiguous comma kilometres")
            << "3,000" << int(whole) << false << 0.0 << "“3,000” can be read two ways: write 3000 or 3.";
        QTest::newRow("ambiguous comma hours")
            << "1,500" << int(hours) << false << 0.0 << "“1,500” can be read two ways: write 1500 or 1,5.";
        QTest::newRow("ambiguous comma amount") << "-12,500" << int(signedEuros) << false << 0.0
                                                << "“-12,500” can be read two ways: write -12500 or -12,5.";
        QTest::newRow("zero comma three digits") << "0,500" << int(plain) << true << 0.5 << none;
        QTest::newRow("comma after four digits") << "1234,567" << int(plain) << true << 1234.567 << none;
        QTest::newRow("comma before four digits") << "31,0005" << int(plain) << true << 31.0005 << none;
        QTest::newRow("English thousands alone") << "31,000,000" << int(plain) << true << 31000000.0 << none;
        // With a comma after it the point has to group thousands, but just two digits stand
        // between them, so the text fits neither notation.
        QTest::newRow("bad grouping")
            << "1.23,4" << int(plain) << false << 0.0 << "Enter a number such as 12,5.";
        QTest::newRow("letters") << "twaalf" << int(plain) << false << 0.0 << "Enter a number such as 12,5.";
        QTest::newRow("letters for an amount")
            << "twaalf" << int(euros) << false << 0.0 << "Enter an amount such as 1234,56";
        QTest::newRow("exponent") << "1e5" << int(plain) << false << 0.0 << "Enter a number such as 12,5.";
        // These are digits in Unicode, and QChar::isDigit says yes to them. The reader is expected
        // to take ASCII digits, so a check built on isDigit would break this row.
        QTest::newRow("Arabic-Indic digits")
            << "١٢" << int(plain) << false << 0.0 << "Enter a number such as 12,5.";
        QTest::newRow("two decimal commas")
            << "1,2,3" << int(plain) << false << 0.0 << "Enter a number such as 12,5.";
        QTest::newRow("empty") << "  " << int(plain) << false << 0.0 << "Enter a number.";
        QTest::newRow("fraction in a whole field")
            << "2,5" << int(whole) << false << 0.0 << "Enter a whole number.";
        // The whole-number rule looks at the value and not at the notation: decimals that are zero
        // pass, while 2,5 above is refused.
        QTest::newRow("zero fraction in a whole field") << "3,00" << int(whole) << true << 3.0 << none;
        QTest::newRow("negative hours") << "-5" << int(plain) << false << 0.0 << "Enter 0 or more.";
        QTest::newRow("negative where allowed") << "-5" << int(signedNumber) << true << -5.0 << none;
        // The sign alone is no reason to refuse. The rule is about values below zero, and minus
        // zero is not below it.
        QTest::newRow("minus zero") << "-0" << int(plain) << true << 0.0 << none;
        // 0,001 hours is 0.06 minute, which rounds to no minute at all. The text is refused
        // instead of quietly becoming zero.
        QTest::newRow("hours that round to no minutes")
            << "0,001" << int(hours) << false << 0.0 << "This is too small: it rounds to 0.";
        QTest::newRow("half a minute") << "0,01" << int(hours) << true << 0.01 << none;
        // Amounts are whole cents: a third decimal is refused, not rounded.
        QTest::newRow("half a cent") << "0,005" << int(euros) << false << 0.0
                                     << "Enter whole cents: at most two digits after the comma.";
        QTest::newRow("a cent and a bit") << "1234,001" << int(euros) << false << 0.0
                                          << "Enter whole cents: at most two digits after the comma.";
        // The ambiguity comes before the check on cents. Read as a decimal this is 12.50, a valid
        // amount, yet 12500 is just as possible, so the user is asked to choose.
        QTest::newRow("trailing zero cents") << "12,500" << int(euros) << false << 0.0
                                             << "“12,500” can be read two ways: write 12500 or 12,5.";
        // The leading zero takes away the thousands reading, so the text gets as far as the check
        // on cents and is refused there.
        QTest::newRow("sub-cent below zero") << "-0,015" << int(signedEuros) << false << 0.0
                                             << "Enter whole cents: at most two digits after the comma.";
        QTest::newRow("two decimals") << "1.234,56" << int(euros) << true << 1234.56 << none;
        // 0,0084 hours is 0.504 minute and rounds up to one, so it is not too small. The reading
        // keeps 0.0084 and does not snap to the minute.
        QTest::newRow("sub-cent hours keep their precision")
            << "0,0084" << int(hours) << true << 0.0084 << none;
        // The decimal reading it proposes does not read two ways itself.
        QTest::newRow("three decimals proposed unambiguously")
            << "7,125" << int(hours) << false << 0.0 << "“7,125” can be read two ways: write 7125 or 7,1250.";
        // The decimal reading, 12.125, is no whole number of cents. Offering it would lead
        // straight to the next refusal, so the message names the rule in its place.
        QTest::newRow("three decimals of an amount")
            << "12,125" << int(euros) << false << 0.0
            << "“12,125” can be read two ways: write 12125, or whole cents.";
        QTest::newRow("a share over 100") << "150" << int(atMost100) << false << 0.0 << "Enter at most 100.";
        QTest::newRow("a share of 100") << "100" << int(atMost100) << true << 100.0 << none;
        QTest::newRow("zero where more is needed")
            << "0" << int(positive) << false << 0.0 << "Enter more than 0.";
        // Sixteen digits are refused with the same text as letters; there is no separate message
        // for length.
        QTest::newRow("too many digits")
            << "1234567890123456" << int(plain) << false << 0.0 << "Enter a number such as 12,5.";
    }
    // English has to be set before the call to read(), because the message is made there in the
    // language of that moment.
    void reads() {
        QFETCH(QString, typed);
        QFETCH(int, rules);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QFETCH(QString, message);
        InputsInEnglish en;
        const numbers::Reading reading = numbers::read(typed, rulesOf(rules));
        QCOMPARE(reading.ok(), ok);
        QString shown = reading.message;
        // U+2066 and U+2069 are invisible marks that isolate a piece of text from the writing
        // direction around it. They are stripped so that the table can hold the visible text.
        // remove() edits in place, hence the copy of the const reading's message.
        QCOMPARE(shown.remove(QChar(0x2066)).remove(QChar(0x2069)), message);
        if (ok)
            QCOMPARE(reading.value(), value);
    }

    void centsAreExact_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qlonglong>("cents");
        QTest::newRow("plain") << "1234,56" << 123456LL;
        QTest::newRow("grouped") << "1.234,56" << 123456LL;
        QTest::newRow("one decimal") << "12,5" << 1250LL;
        QTest::newRow("half a cent refused") << "0,005" << -1LL;
        QTest::newRow("a tenth of a cent refused") << "12,341" << -1LL;
        QTest::newRow("large") << "9.999.999.999,99" << 999999999999LL;
        // In binary floating point 0.29 * 100 is 28.999999999999996, and cutting that off gives
        // 28. The row fails if cents are ever taken from a double that way.
        QTest::newRow("no binary error") << "0,29" << 29LL;
    }
    void centsAreExact() {
        QFETCH(QString, typed);
        QFETCH(qlonglong, cents);
        // The -1 stands for a refusal, whatever its reason. That works as long as no row expects a
        // negative amount.
        QCOMPARE(numbers::cents(typed).value_or(-1), cents);
    }

    // Hours as whole minutes: the product rounded once, halves away from
    // zero, and the refusals of an hours field.
    void minutesOfHours_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qlonglong>("minutes"); // -1: refused
        QTest::newRow("half an hour") << "7,5" << 450LL;
        QTest::newRow("a third") << "0,33" << 20LL;
        // The product is 0.500004 minute, just over the half, so it becomes one minute and is not
        // refused as too small.
        QTest::newRow("half a minute rounds up") << "0,0083334" << 1LL;
        QTest::newRow("grouped") << "1.200" << -1LL;              // ambiguous
        QTest::newRow("grouped with a comma") << "1,500" << -1LL; // ambiguous, not 90 minutes
        // The comma settles that the point groups thousands: 1200.25 hours times 60 is 72015
        // minutes.
        QTest::newRow("grouped with decimals") << "1.200,25" << 72015LL;
        QTest::newRow("negative") << "-5" << -1LL;
        QTest::newRow("zero") << "0" << -1LL;
        QTest::newRow("rounds to nothing") << "0,001" << -1LL;
        QTest::newRow("letters") << "acht" << -1LL;
    }
    void minutesOfHours() {
        QFETCH(QString, typed);
        QFETCH(qlonglong, minutes);
        const numbers::Minutes read = numbers::minutes(typed);
        QCOMPARE(read.minutes.value_or(-1), minutes);
        // A result has either minutes or a message, not both and not neither. Only the presence of
        // the message is tested, so the language does not matter here.
        QCOMPARE(read.reading.message.isEmpty(), minutes >= 0);
    }
    void hoursAtMost() {
        InputsInEnglish en;
        numbers::Minutes week = numbers::minutes(QStringLiteral("200"), numbers::hours(168));
        QVERIFY(!week.minutes);
        QCOMPARE(week.reading.message.remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QStringLiteral("Enter at most 168."));
        // The limit itself is allowed: 168 hours gives 10080 minutes. The expected value is
        // spelled as an optional because QCOMPARE wants both sides of the same type.
        QCOMPARE(numbers::minutes(QStringLiteral("168"), numbers::hours(168)).minutes,
                 std::optional<std::int64_t>(168 * 60));
    }

    // A number written plainly for a request that takes a decimal text.
    void plainText_data() {
        // Grouping goes, the comma becomes a point and leading zeros are dropped, but the trailing
        // zero of 1.234,50 stays. A text printed from a double would lose that zero.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plain");
        QTest::newRow("comma") << "15,5"
                               << "15.5";
        QTest::newRow("grouped Dutch") << "1.234,50"
                                       << "1234.50";
        QTest::newRow("grouped English") << "1,234.50"
                                         << "1234.50";
        QTest::newRow("whole") << "31000"
                               << "31000";
        QTest::newRow("leading zeros") << "007,25"
                                       << "7.25";
        QTest::newRow("negative") << "-3,1"
                                  << "-3.1";
    }
    void plainText() {
        QFETCH(QString, typed);
        const numbers::Reading reading = numbers::read(typed, numbers::Rules{.negative = true});
        // Has to come before the next line: a failure returns here, so `number` is not
        // dereferenced when nothing was read.
        QVERIFY(reading.ok());
        QTEST(reading.number->plain(), "plain");
    }

    // Texts sent as typed are refused only when they do not read at all.
    void readableAsTyped_data() {
        // readable() is wider than read() with its default rules, which refuses both 31.000 as
        // ambiguous and -12,50 as negative. Both count as readable here.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readable");
        QTest::newRow("Dutch amount") << "1.234,56" << true;
        QTest::newRow("ambiguous reads") << "31.000" << true;
        QTest::newRow("negative reads") << "-12,50" << true;
        QTest::newRow("letters") << "driehonderd" << false;
        QTest::newRow("empty") << " " << false;
        QTest::newRow("euro sign") << "€ 300" << false;
    }
    void readableAsTyped() {
        QFETCH(QString, typed);
        QTEST(numbers::readable(typed), "readable");
    }

    // Sets the language itself, as it needs two of them. The Dutch check looks at the opening
    // quote, which comes from the translation: „ where English has “.
    void refusalsFollowTheLanguage() {
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QVERIFY(numbers::read(QStringLiteral("31.000")).message.startsWith(QStringLiteral("„")));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        const QString arabic = numbers::read(QStringLiteral("-3")).message;
        QCOMPARE(arabic, QStringLiteral("أدخل 0 أو أكثر."));
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }
};
KWANTEL_TEST(NumberReaderTest)

class DateFieldTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void readsTypedDates_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dashed") << "2026-08-15" << QDate(2026, 8, 15);
        QTest::newRow("single digits") << "2026-8-5" << QDate(2026, 8, 5);
        QTest::newRow("digits only") << "20260815" << QDate(2026, 8, 15);
        QTest::newRow("blanks") << " 2026-08-15 " << QDate(2026, 8, 15);
        QTest::newRow("impossible month") << "2027-13-45" << QDate();
        QTest::newRow("no 30 February") << "2026-02-30" << QDate();
        QTest::newRow("day first") << "15-08-2026" << QDate();
        QTest::newRow("words") << "tomorrow" << QDate();
        // Typing 2026-08-15 passes through this text, and it already reads as 1 August. Reporting
        // a date at each key would therefore report a wrong one on the way.
        QTest::newRow("half typed") << "2026-08-1" << QDate(2026, 8, 1);
    }
    void readsTypedDates() {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QCOMPARE(kwantel::dates::readDate(typed).value_or(QDate()), date);
    }

    // A field that goes with its screen while it has the focus reports no
    // date: the focus leaving it then is nobody's choice, and the screen
    // that would hear it is half gone (closing the hours sheet with the
    // focus in its day crashed).
    void aFieldThatGoesReportsNothing() {
        auto window = std::make_unique<QWidget>();
        auto* field = new DateField(QStringLiteral("day"), window.get());
        field->setRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testing::waitBudget()));
        window->activateWindow();
        int reported = 0;
        QObject::connect(field, &DateField::dateChosen, [&reported] { ++reported; });
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), QStringLiteral("2026-08-15"));
        // Destroys the field while its edit has the focus and holds a valid date within the range
        // that was not confirmed. A report on losing focus would raise the counter, which outlives
        // the window.
        window.reset();
        QCOMPARE(reported, 0);
    }

    void aTypedDateIsReportedOnceConfirmed() {
        InputsInEnglish en;
        QWidget window;
        auto* field = new DateField(QStringLiteral("day"), &window);
        field->setRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        window.show();
        QSignalSpy chosen(field, &DateField::dateChosen);
        field->edit()->setFocus();
        QTest::keyClicks(field->edit(), QStringLiteral("20260815"));
        // Nothing is reported while typing, and what was typed stays as typed.
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(field->edit()->text(), QStringLiteral("20260815"));
        QTest::keyClick(field->edit(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDate(), QDate(2026, 8, 15));
        QCOMPARE(field->date(), std::optional<QDate>(QDate(2026, 8, 15)));
        // Confirming does not rewrite the text either: the digits stay without dashes although the
        // date was understood.
        QCOMPARE(field->edit()->text(), QStringLiteral("20260815"));
        QVERIFY(field->message().isEmpty());
    }

    void refusalsStandOnTheField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("impossible") << "2027-13-45"
                                    << "There is no such date.";
        QTest::newRow("not a date") << "next week"
                                    << "Enter a date as YYYY-MM-DD.";
        // This row and the next lie one day outside the range set in the test, so they pin both
        // ends. The message names the bound that was crossed and not the other.
        QTest::newRow("before the range") << "2025-12-31"
                                          << "Choose a date from 2026-01-01.";
        QTest::newRow("after the range") << "2027-01-01"
                                         << "Choose a date until 2026-12-31.";
    }
    void refusalsStandOnTheField() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        InputsInEnglish en;
        QWidget window;
        auto* field = new DateField(QStringLiteral("day"), &window);
        field->setRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        // Starts from a valid date so that the checks below can tell a refusal from a fallback:
        // date() must become empty and not return 1 July.
        field->setDate(QDate(2026, 7, 1));
        window.show();
        QSignalSpy chosen(field, &DateField::dateChosen);
        field->edit()->setFocus();
        field->edit()->selectAll();
        QTest::keyClicks(field->edit(), typed);
        QTest::keyClick(field->edit(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(field->date(), std::nullopt);
        QCOMPARE(field->edit()->text(), typed);
        QString shown = field->message();
        QCOMPARE(shown.remove(QChar(0x2066)).remove(QChar(0x2069)), message);
        // Mending it takes the message away.
        field->edit()->selectAll();
        // No Return follows: the message has to go while typing, without a confirmation.
        QTest::keyClicks(field->edit(), QStringLiteral("2026-03-02"));
        QVERIFY(field->message().isEmpty());
    }

    void aRequiredEmptyFieldIsRefusedBeforeSending() {
        InputsInEnglish en;
        QWidget window;
        auto* field = new DateField(QStringLiteral("day"), &window);
        window.show();
        QCOMPARE(field->check(), std::nullopt);
        QVERIFY(field->message().isEmpty()); // optional: empty is fine
        field->setRequired(true);
        // check() gives nullopt for an empty optional field as well as for a refused one. A caller
        // has to look at message() to tell them apart.
        QCOMPARE(field->check(), std::nullopt);
        QCOMPARE(field->message(), QStringLiteral("Enter a date."));
    }

    void theCalendarChoosesADay() {
        InputsInEnglish en;
        QWidget window;
        auto* field = new DateField(QStringLiteral("day"), &window);
        field->setRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        field->setDate(QDate(2026, 3, 10));
        window.show();
        QSignalSpy chosen(field, &DateField::dateChosen);
        field->edit()->setFocus();
        // Alt+Down opens the calendar at the typed day; the keys move in it.
        QTest::keyClick(field->edit(), Qt::Key_Down, Qt::AltModifier);
        QDialog* dialog = testing::waitForDialog(QStringLiteral("datePicker"));
        QVERIFY(dialog);
        auto* calendar = testing::child<QCalendarWidget>(dialog, QStringLiteral("datePickerCalendar"));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 10));
        QVERIFY(!calendar->isDateEditEnabled());
        // Selecting from code is not a click on a day. The choice is made by the OK button, and
        // the report is awaited after it.
        calendar->setSelectedDate(QDate(2026, 3, 12));
        testing::child<QPushButton>(dialog, QStringLiteral("datePickerOk"))->click();
        WAIT_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toDate(), QDate(2026, 3, 12));
        QCOMPARE(field->edit()->text(), QStringLiteral("2026-03-12"));
    }

    // A field that holds a refused text keeps the action that would send it
    // disabled, whoever enables it meanwhile; a click on the action says
    // why on the field. Mended, the owner's own state decides again.
    void aRefusedTextHoldsItsAction() {
        InputsInEnglish en;
        QWidget window;
        auto* field = new DateField(QStringLiteral("day"), &window);
        field->setRange(QDate(2026, 1, 1), QDate(2026, 12, 31));
        field->setDate(QDate(2026, 7, 1));
        auto* send = new QPushButton(QStringLiteral("Send"), &window);
        send->move(0, 80);
        bool ownerWants = true;
        int rerenders = 0;
        // The callback puts back the owner's own state once the hold ends. The holder cannot know
        // that state, as it overrode the button meanwhile.
        kwantel::holdWhileRefused(send, {field}, [&] {
            ++rerenders;
            send->setEnabled(ownerWants);
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testing::waitBudget()));
        QVERIFY(send->isEnabled());
        field->edit()->selectAll();
        // No Return here: the hold follows the text as it is typed, while the message stays away
        // until the action is clicked.
        QTest::keyClicks(field->edit(), QStringLiteral("2031-06-30"));
        QVERIFY(!send->isEnabled());
        QCOMPARE(field->date(), std::nullopt);
        // A render (or the end of a request) that enables it changes nothing.
        send->setEnabled(true);
        QVERIFY(!send->isEnabled());
        QVERIFY(field->message().isEmpty());
        // A disabled QPushButton emits no clicked(), so the holder has to notice the mouse press
        // itself to put the reason on the field and move the focus there.
        QTest::mouseClick(send, Qt::LeftButton);
        QString shown = field->message();
        QCOMPARE(shown.remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QStringLiteral("Choose a date until 2026-12-31."));
        QVERIFY(field->edit()->hasFocus());
        // Mended: the owner decides again (here: it wants it off).
        ownerWants = false;
        field->edit()->selectAll();
        QTest::keyClicks(field->edit(), QStringLiteral("2026-06-30"));
        QVERIFY(rerenders > 0);
        QVERIFY(!send->isEnabled());
        ownerWants = true;
        // Going from one valid date to another does not call the callback, so the button keeps its
        // old state although ownerWants has changed. The owner has to enable it itself.
        field->setDate(QDate(2026, 6, 1));
        QVERIFY(!send->isEnabled()); // no refusal came and went: nothing to follow
        send->setEnabled(true);
        QVERIFY(send->isEnabled());
        // A hidden field holds nothing.
        field->edit()->setText(QStringLiteral("nonsense"));
        QVERIFY(!send->isEnabled());
        // Hiding ends the hold and asks the owner again, who now wants the button on. Showing the
        // field brings the hold back, since its text is still refused.
        field->hide();
        QVERIFY(send->isEnabled());
        field->show();
        QVERIFY(!send->isEnabled());
    }

    void theCalendarClosesWithItsField() {
        InputsInEnglish en;
        auto* window = new QWidget;
        auto* field = new DateField(QStringLiteral("day"), window);
        window->show();
        field->calendarButton()->click();
        QPointer<QDialog> dialog = testing::waitForDialog(QStringLiteral("datePicker"));
        QVERIFY(dialog);
        // The field goes while its calendar is open and the window stays. The QPointer turns null
        // if the dialog is destroyed, so the wait accepts a dialog that is gone or merely hidden.
        delete field;
        WAIT_VERIFY(!dialog || !dialog->isVisible());
        delete window;
    }
};
KWANTEL_TEST(DateFieldTest)

#include "test_inputs.moc"
