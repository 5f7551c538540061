// The staff screens' shared texts: failures, months, days and periods.
#include "core/errors.h"
#include "core/l10n.h"
#include "staff/staff_flows.h"
#include "support/test_main.h"

#include <QTest>

using kwantel::AppLanguage;
namespace sf = kwantel::staff_flows;

namespace {
// Compares the return values of the staff_flows text functions with exact strings. The language
// they write in is one setting for the whole program, not an argument, so a test has to set it
// before the call. This guard does that by scope: English while it lives and Dutch once it is
// destroyed, also when a failing QCOMPARE leaves the test early. The slots ending in _data fill
// tables, and the slot of the same name runs once per row.
struct StaffTextsInEnglish {
    StaffTextsInEnglish() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en); }
    ~StaffTextsInEnglish() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl); }
};
} // namespace

class StaffTextsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Counts of months in the forms of each language: "1 maand" and "2
    // maanden", the Arabic singular, dual and plurals; English keeps the
    // words "month(s)".
    void monthsAreCounted_data() {
        // The language goes through the table as an int and is cast back in the test, so the enum
        // needs no meta-type declaration of its own.
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("text");
        // The Dutch singular belongs to exactly 1: both 0 and 2 take "maanden".
        QTest::newRow("nl one") << int(AppLanguage::nl) << 1 << "1 maand";
        QTest::newRow("nl two") << int(AppLanguage::nl) << 2 << "2 maanden";
        QTest::newRow("nl none") << int(AppLanguage::nl) << 0 << "0 maanden";
        // One and two are written as words without a digit; the number appears from 3 on, and 11
        // takes another form of the noun than 3.
        QTest::newRow("ar one") << int(AppLanguage::ar) << 1 << "شهر واحد";
        QTest::newRow("ar two") << int(AppLanguage::ar) << 2 << "شهران";
        QTest::newRow("ar three") << int(AppLanguage::ar) << 3 << "3 أشهر";
        QTest::newRow("ar eleven") << int(AppLanguage::ar) << 11 << "11 شهرًا";
        QTest::newRow("en") << int(AppLanguage::en) << 1 << "1 month(s)";
    }
    void monthsAreCounted() {
        QFETCH(int, language);
        QFETCH(int, months);
        QFETCH(QString, text);
        // monthsText gets only the number, so the language must be in place before the call.
        kwantel::l10n::appLanguage().set(AppLanguage(language));
        QCOMPARE(sf::monthsText(months), text);
        // Later tests such as hoursText set no language themselves and run in the one left here.
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
    }

    void staffErrorWordsTheServiceCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // Message and expected text differ on purpose: a code that went unrecognised would show
        // the message and fail the row.
        QTest::newRow("too many") << "TOO_MANY_HOURS"
                                  << "Action failed (400)"
                                  << "Too many hours for this period.";
        QTest::newRow("outside") << "OUTSIDE_EMPLOYMENT"
                                 << "x"
                                 << "This period is outside the employment.";
        QTest::newRow("future") << "FUTURE_PERIOD"
                                << "x"
                                << "This period has not started yet.";
        // With no message to fall back on, the sentence can only come from the code.
        QTest::newRow("local hours, empty message") << "INVALID_HOURS"
                                                    << ""
                                                    << "Enter a valid number of hours.";
        QTest::newRow("email") << "INVALID_EMAIL"
                               << "x"
                               << "Enter a valid email address.";
        QTest::newRow("signer") << "EMPLOYER_SIGNER_REQUIRED"
                                << "x"
                                << "Fill in who signs for the business.";
        QTest::newRow("reason") << "REASON_REQUIRED"
                                << "x"
                                << "Write the reason briefly.";
        QTest::newRow("decided") << "ALREADY_DECIDED"
                                 << "x"
                                 << "This was already decided.";
        // The part before the colon selects the sentence; the detail, here 2, does not appear in
        // it.
        QTest::newRow("probation with details") << "PROBATION_TOO_LONG:2"
                                                << "x"
                                                << "This probation is longer than the law allows.";
        // Starting with a known code is not enough: TOO_MANY_HOURS_X falls back to the message.
        QTest::newRow("equal codes only") << "TOO_MANY_HOURS_X"
                                          << "Action failed (409)"
                                          << "Action failed (409)";
        // A code without a sentence of its own leaves the message as it is; neither HOURS_EXIST
        // nor 480 is added.
        QTest::newRow("other code: message alone") << "HOURS_EXIST:480"
                                                   << "Action failed (409)"
                                                   << "Action failed (409)";
    }
    void staffErrorWordsTheServiceCodes() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        StaffTextsInEnglish en;
        QCOMPARE(sf::staffError(kwantel::ApiError(code, message)), expected);
    }

    void staffErrorKeepsOtherFailuresAsPrinted() {
        StaffTextsInEnglish en;
        // A failure of the program's own is printed with "Exception: ", which goes.
        QCOMPARE(sf::staffError(kwantel::NetworkError(QStringLiteral("Connection refused"))),
                 QStringLiteral("Connection refused"));
        // A text form without it stays unchanged.
        QCOMPARE(sf::staffError(std::runtime_error("broken pipe")), QStringLiteral("broken pipe"));
    }

    void staffErrorFollowsTheLanguage() {
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        // The same code gives "Write the reason briefly." in English, and the empty message shows
        // that the Dutch sentence comes from the code.
        QCOMPARE(sf::staffError(kwantel::ApiError(QStringLiteral("REASON_REQUIRED"), {})),
                 QStringLiteral("Schrijf kort de reden op."));
        kwantel::l10n::appLanguage().set(AppLanguage::ar);
        QCOMPARE(sf::monthName(3), QStringLiteral("آذار"));
        QCOMPARE(sf::monthName(12), QStringLiteral("كانون الأول"));
        kwantel::l10n::appLanguage().set(AppLanguage::nl);
        QCOMPARE(sf::monthName(8), QStringLiteral("augustus"));
        // Months count from 1 to 12; a number past the end gives an empty text.
        QCOMPARE(sf::monthName(13), QString());
    }

    void hoursText_data() {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        // Minutes are divided by 60, rounded to at most two decimals and stripped of closing
        // zeros: 445 / 60 = 7.4166… becomes "7,42", 450 becomes "7,5" and 480 just "8".
        QTest::newRow("450") << qint64(450) << "7,5";
        QTest::newRow("445") << qint64(445) << "7,42";
        QTest::newRow("20") << qint64(20) << "0,33";
        QTest::newRow("480") << qint64(480) << "8";
        QTest::newRow("90") << qint64(90) << "1,5";
        QTest::newRow("30") << qint64(30) << "0,5";
        QTest::newRow("60") << qint64(60) << "1";
        QTest::newRow("0") << qint64(0) << "0";
        QTest::newRow("-120") << qint64(-120) << "-2";
    }
    void hoursText() {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(sf::hoursText(minutes), text);
    }

    void datesAndPeriods() {
        StaffTextsInEnglish en;
        QCOMPARE(sf::isoDay(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
        // Weeks start on Monday, so a Sunday goes back six days, from 8 to 2 March.
        QCOMPARE(sf::mondayOf(QDate(2026, 3, 8)), QDate(2026, 3, 2)); // a Sunday
        QCOMPARE(sf::mondayOf(QDate(2026, 3, 2)), QDate(2026, 3, 2)); // a Monday
        QCOMPARE(sf::dayText(QDate(2026, 3, 2)), QStringLiteral("2 March 2026"));
        QCOMPARE(sf::monthText(QDate(2026, 3, 1)), QStringLiteral("March 2026"));
        QCOMPARE(sf::periodText("WEEK", "2026-03-02"), QStringLiteral("week of 2 March 2026"));
        QCOMPARE(sf::periodText("DAY", "2026-03-02"), QStringLiteral("2 March 2026"));
        QCOMPARE(sf::periodText("MONTH", "2026-03-01"), QStringLiteral("March 2026"));
        // A start that is no date comes back unchanged, without the words "week of".
        QCOMPARE(sf::periodText("WEEK", "not a date"), QStringLiteral("not a date"));
    }
};
KWANTEL_TEST(StaffTextsTest)

#include "test_staff_texts.moc"
