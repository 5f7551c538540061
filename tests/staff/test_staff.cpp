// The staff screens of a new employee and of hours: the add-employee wizard
// (its steps, the minimum-wage look-up and the save that resumes after a
// failure), the hours entry of a day, a week or a month and from a net
// amount, and the approval of submitted hours; their pure rules.
#include "core/address_field.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "core/widgets.h"
#include "payroll/payroll_page.h"
#include "payroll/sector_agreement.h"
#include "staff/employee_page.h"
#include "staff/employee_simple.h"
#include "staff/hour_approvals.h"
#include "staff/hours_entry.h"
#include "staff/staff_flows.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <list>

using kwantel::Json;
namespace hours_entry = kwantel::hours_entry;

namespace {
// The id 12 here has to match the "12" handed to the pages and the overview's organization id,
// because the scripted answers and the counted requests are found by their full path.
const QString kStaffOrg = QStringLiteral("/organizations/12");
// The tests compare an uploaded part's body with these bytes, so the photo has to reach the
// service unchanged. The blank after \xE0 matters: a hex escape runs on through any hex digit, and
// the "d" that follows is one.
const QByteArray kStaffPhoto("\xFF\xD8\xFF\xE0 demo identity photo");

// Where each pushed page reports how it closed. A page closed when its bench
// goes reports a moment later, after its test object may be gone: the
// records stay for the program's life.
std::list<testing::Pushed>& staffPushes() {
    // Allocated once and left undeleted, so that no destructor runs at exit while a page may still
    // report. A std::list keeps its elements in place as it grows, so a pointer to an earlier
    // record stays valid when a later test adds its own.
    static auto* all = new std::list<testing::Pushed>;
    return *all;
}

// Finds the button by object name and clicks it. QVERIFY2 returns from this helper alone when the
// button is missing: the test is marked as failed, but its body goes on after the call.
void staffClick(QDialog* dialog, const QString& button) {
    auto* b = dialog->findChild<QPushButton*>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

// Fills the first two steps of the wizard (no scan) and moves to the last.
void fillWizardToLastStep(kwantel::SimpleAddEmployeePage* page) {
    // Expects a freshly loaded wizard on its first step and leaves it on step 2 with the weekly
    // hours still empty. The checks return from this function only, so after a failure in here the
    // calling test carries on with a half-filled form.
    auto* action = testing::child<QPushButton>(page, "wizardAction");
    // The image is queued before the click, because the button takes its photo from the fake
    // picker as soon as it is pressed.
    testing::picker().images.append(kStaffPhoto);
    testing::child<QPushButton>(page, "idFront")->click();
    QTest::keyClicks(testing::child<QLineEdit>(page, "employeeName"), QStringLiteral("Sanne de Wit"));
    page->setBirthDate(QDate(2000, 5, 1));
    // Photo, name and birth date together complete the first step. The button follows the form at
    // once, so no wait is needed here.
    QVERIFY(action->isEnabled());
    action->click();
    QCOMPARE(page->step(), 1);
    // Typed with blanks on purpose: the field accepts them, and saveResumesAfterAFailedStep checks
    // that "111222333" is what gets sent.
    QTest::keyClicks(testing::child<QLineEdit>(page, "bsn"), QStringLiteral("111 222 333"));
    QVERIFY(!action->isEnabled()); // no address yet
    // Sets the address as a whole instead of typing it, so no address look-up has to be scripted
    // for this step.
    testing::child<kwantel::AddressField>(page, "homeAddress")
        ->set(QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
    QVERIFY(action->isEnabled());
    action->click();
    QCOMPARE(page->step(), 2);
}

// Compared word for word with the line the wizard shows once the employee exists, so a change of
// the wording there has to be made here too.
const QString kSavedNote = QStringLiteral(
    "The employee has been saved. The name, dates, address, hours and wage stay as saved; the employee's "
    "page does not change them either. The BSN can also be filled in later on the employee's page, under "
    "Payroll taxes.");
} // namespace

// Calls the pure functions directly, without a bench, a page or a service. What they need from
// outside is passed in as arguments, "today" included, so the results do not depend on the day the
// tests run.
class StaffRulesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The expected texts in this class are English. The language is state shared by the whole
    // program, so cleanup puts it back to Dutch after each case and nothing run later inherits
    // English from here.
    void init() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en); }
    void cleanup() { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl); }

    // The eleven-test weighs the nine digits with 9, 8, 7, 6, 5, 4, 3, 2 and -1, and the sum has
    // to be a multiple of 11. For 111222333 that is 24 + 30 + 12 = 66, which passes; with a last
    // digit of 4 it is 65, which fails.
    void bsn_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("eleven-test") << "111222333" << true;
        QTest::newRow("blanks") << "111 222 333" << true;
        QTest::newRow("dots") << "1.1.1.2.2.2.3.3.3" << true;
        QTest::newRow("last digit off") << "111222334" << false;
        // The length is checked after the separators are dropped: "111 222 333" has eleven
        // characters and passes, while eight or ten digits fail whatever their sum.
        QTest::newRow("eight digits") << "11122233" << false;
        QTest::newRow("ten digits") << "1112223330" << false;
        QTest::newRow("empty") << "" << false;
    }
    void bsn() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(kwantel::employee_simple::validBsn(text), valid);
    }

    // Cents become euros with a decimal point and two digits, zeros included. This is the form in
    // which the wizard sends a looked-up minimum as "hourlyWage", so 1406 has to give "14.06" and
    // not "14,06".
    void wageText() {
        QCOMPARE(kwantel::employee_simple::wageText(1406), QStringLiteral("14.06"));
        QCOMPARE(kwantel::employee_simple::wageText(1500), QStringLiteral("15.00"));
    }

    // The option travels as an int, because a test column needs a type that Qt's meta-type system
    // knows; periods() casts it back to the enum.
    void periods_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("today") << QDate(2026, 3, 4) << int(hours_entry::Option::today) << "DAY"
                               << QDate(2026, 3, 4) << QDate(2026, 3, 4);
        // With no other day picked, "another day" means yesterday. The first of March is chosen so
        // that yesterday lies in the month before, and 2026 is no leap year, so it is the 28th.
        QTest::newRow("another day") << QDate(2026, 3, 1) << int(hours_entry::Option::otherDay) << "DAY"
                                     << QDate(2026, 2, 28) << QDate(2026, 2, 28);
        // Weeks run from Monday to Sunday, so a Sunday closes its own week: 8 March belongs to 2
        // to 8 March and does not open the next one.
        QTest::newRow("this week on a Sunday") << QDate(2026, 3, 8) << int(hours_entry::Option::thisWeek)
                                               << "WEEK" << QDate(2026, 3, 2) << QDate(2026, 3, 8);
        // "Another week" starts out as the week before the current one, which here crosses from
        // February into March.
        QTest::newRow("another week") << QDate(2026, 3, 8) << int(hours_entry::Option::otherWeek) << "WEEK"
                                      << QDate(2026, 2, 23) << QDate(2026, 3, 1);
        // The last day of the month comes from the calendar: 2028 is a leap year, so February runs
        // to the 29th.
        QTest::newRow("this month, leap February")
            << QDate(2028, 2, 10) << int(hours_entry::Option::thisMonth) << "MONTH" << QDate(2028, 2, 1)
            << QDate(2028, 2, 29);
        // The month before January lies in the year before, so both the month and the year have to
        // step back.
        QTest::newRow("another month in January")
            << QDate(2027, 1, 15) << int(hours_entry::Option::otherMonth) << "MONTH" << QDate(2026, 12, 1)
            << QDate(2026, 12, 31);
    }
    void periods() {
        QFETCH(QDate, today);
        QFETCH(int, option);
        QFETCH(QString, kind);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // Days::from works out the starting choice for every option from one date, and periodOf
        // picks the one that belongs to the option. The cases therefore test the defaults a user
        // sees before choosing another day, week or month.
        const hours_entry::Period p =
            hours_entry::periodOf(hours_entry::Option(option), hours_entry::Days::from(today));
        QCOMPARE(p.kind, kind);
        QCOMPARE(p.from, from);
        QCOMPARE(p.to, to);
    }

    // The current week and month are left out of both lists, since they have options of their own.
    // On 20 January 2027 the months run from December 2026 back to January 2026, twelve in all.
    void choiceLists() {
        // Every day of a year: the week list holds Mondays only, most recent first.
        for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1)) {
            // Walking through a whole year meets each weekday and each change of month, so a slip
            // that shows on Sundays alone, for instance, cannot hide behind a lucky date.
            const QList<QDate> weeks = hours_entry::weekChoices(day);
            QCOMPARE(weeks.size(), 10);
            // The list begins with the Monday of last week, not of this one.
            QCOMPARE(weeks.first(), kwantel::staff_flows::mondayOf(day).addDays(-7));
            for (const QDate& monday : weeks)
                QCOMPARE(monday.dayOfWeek(), 1);
        }
        const QList<QDate> months = hours_entry::monthChoices(QDate(2027, 1, 20));
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.first(), QDate(2026, 12, 1));
        QCOMPARE(months.last(), QDate(2026, 1, 1));
    }

    // The days an event of an employee can lie on: from the first working
    // day, up to a recorded end, within what the event allows itself.
    void employmentDays_data() {
        // "earliest" and "latest" are the limits the event sets itself; "first" and "last" are the
        // expected range after the employment has narrowed them. "before" and "after" are the
        // messages for a day outside that range, and they have to name whichever limit was the one
        // that counted.
        QTest::addColumn<Json>("employee");
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<QDate>("latest");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The later of the two lower limits wins: the employment starts on 17 December, after the
        // event's 1 January, so the message names the first working day. There is no recorded end,
        // so the upper limit and its message stay the event's own.
        QTest::newRow("starts later than the event's earliest day")
            << Json{{"start_on", "2026-12-17"}} << QDate(2026, 1, 1) << QDate(2026, 12, 19)
            << QDate(2026, 12, 17) << QDate(2026, 12, 19)
            << "Choose a day from the first working day (2026-12-17)."
            << "up to tomorrow";
        // The start carries a time part, which has to be ignored both in the range and in the
        // message. The recorded end, 31 December 2026, comes before the event's 2030 limit, so it
        // becomes the last day.
        QTest::newRow("a recorded end before the event's latest day")
            << Json{{"start_on", "2026-02-01T00:00:00"}, {"end_on", "2026-12-31"}} << QDate(2026, 1, 1)
            << QDate(2030, 1, 1) << QDate(2026, 2, 1) << QDate(2026, 12, 31)
            << "Choose a day from the first working day (2026-02-01)."
            << "The employment ends on 2026-12-31; choose a day up to that day.";
        // Both limits of the event lie inside the employment, so neither employment date is used
        // and both messages come from the event.
        QTest::newRow("the event's own limits inside the employment")
            << Json{{"start_on", "2026-02-01"}, {"end_on", "2027-06-30"}} << QDate(2026, 3, 5)
            << QDate(2026, 12, 19) << QDate(2026, 3, 5) << QDate(2026, 12, 19) << "not before the sick day"
            << "up to tomorrow";
        // A null "earliest" means that the event has no lower limit of its own. The start in 2027
        // lies after the latest day, and the range keeps first after last instead of being
        // clamped; that is how a caller can tell that no day is possible.
        QTest::newRow("an employment that begins after the latest day")
            << Json{{"start_on", "2027-01-04"}} << QDate() << QDate(2026, 12, 18) << QDate(2027, 1, 4)
            << QDate(2026, 12, 18) << "Choose a day from the first working day (2027-01-04)."
            << "up to tomorrow";
    }
    void employmentDays() {
        QFETCH(Json, employee);
        QFETCH(QDate, earliest);
        QFETCH(QDate, latest);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // The event's two messages are passed as functions. They differ in wording from the
        // employment's messages, so the comparison shows which limit supplied the text.
        const kwantel::staff_flows::DayRange days = kwantel::staff_flows::employmentDays(
            employee, earliest, latest, [] { return QStringLiteral("not before the sick day"); },
            [] { return QStringLiteral("up to tomorrow"); });
        QCOMPARE(days.first, first);
        QCOMPARE(days.last, last);
        // A range of one day is not empty: only a first day after the last one makes it so, as in
        // the last row.
        QCOMPARE(days.empty(), first > last);
        // The messages wrap dates in the invisible isolates U+2066 and U+2069, which keep them
        // left-to-right inside Arabic text. Removing them lets the rows hold readable text. The
        // argument is taken by value because remove() changes the string it is called on.
        const auto plain = [](QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); };
        QCOMPARE(plain(days.beforeFirst()), before);
        QCOMPARE(plain(days.afterLast()), after);
    }

    // Groups the small conversions between the service's answers and the screens, each with the
    // input that could trip it.
    void smallReaders() {
        // The refusal carries the recorded minutes after a colon. A refusal without a number reads
        // as 0 and not as an error.
        QCOMPARE(hours_entry::recordedMinutes(QStringLiteral("HOURS_EXIST:480")), 480);
        QCOMPARE(hours_entry::recordedMinutes(QStringLiteral("HOURS_EXIST")), 0);
        QCOMPARE(hours_entry::startDate(Json{{"start_on", "2026-03-02T00:00:00Z"}}), QDate(2026, 3, 2));
        // Without a "start_on" the first working day falls back to 1 January 2026, so the day
        // field still has a lower limit.
        QCOMPARE(hours_entry::startDate(Json::object()), QDate(2026, 1, 1));
        // A decimal comma is read as one: 7,5 hours times 60 is 450 minutes.
        QCOMPARE(kwantel::hour_approvals::adjustedMinutes(QStringLiteral("7,5")),
                 std::optional<long long>(450));
        // Text that is no number gives no value at all, so that it cannot be mistaken for zero
        // hours.
        QCOMPARE(kwantel::hour_approvals::adjustedMinutes(QStringLiteral("acht")), std::nullopt);
        // All amounts arrive in cents. The difference between the net asked for and the net
        // reached is mentioned only when it is not zero: 0 leaves it out, and 12 adds "(difference
        // €0,12)".
        QCOMPARE(
            hours_entry::netNote(Json{{"netCents", 30000}, {"hourlyCents", 1406}, {"differenceCents", 0}}),
            QStringLiteral("€300,00 net at €14,06 an hour."));
        QCOMPARE(
            hours_entry::netNote(Json{{"netCents", 30012}, {"hourlyCents", 1406}, {"differenceCents", 12}}),
            QStringLiteral("€300,12 net at €14,06 an hour (difference €0,12)."));
    }
};

// Drives the real wizard over a fake service: a test scripts the answers first, opens the page,
// works the widgets by object name and then checks the requests that were recorded. QObject has to
// stay the first base class, because moc requires it.
class AddEmployeeTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::SimpleAddEmployeePage* page = nullptr;
    // Belongs to the page opened last. Once a page has closed, its widgets may be gone, so the
    // tests read how it ended from this record and not from the page.
    testing::Pushed* pushedNow = nullptr;

    // Looks the widget up again at each use, inside the current page. It must not be used after
    // the page has closed.
    template <typename T> T* find(const char* name) const { return testing::child<T>(page, name); }
    QPushButton* action() const { return find<QPushButton>("wizardAction"); }

    // Has to run before open(), because the page starts its loads as soon as it is shown. With
    // minimum set to false the look-up gets no answer here, so that a test can line up its own:
    // several answers for one path are given in the order in which they were scripted.
    void script(bool scan = false, bool minimum = true) {
        service->onJson("GET", kStaffOrg + "/staff/identity-scan/status", {{"enabled", scan}});
        service->onJson("GET", kStaffOrg + "/staff/settings", {{"work_address", "Damstraat 12, Amsterdam"}});
        service->onJson("GET", kStaffOrg + "/payroll/cao", {{"jobs", Json::array()}, {"agency", false}});
        if (minimum)
            service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"minimumCents", 1406}});
    }
    // Returns when the wizard has finished its first loads. Tests that count requests afterwards
    // rely on that, since a late load would shift their numbers.
    void open() {
        page = new kwantel::SimpleAddEmployeePage(*api, QStringLiteral("12"));
        pushedNow = &staffPushes().emplace_back();
        testing::pushAndRecord(nav.get(), page, pushedNow);
        // The wizard and its agreement card each read the agreement.
        WAIT_VERIFY(service->count("GET", kStaffOrg + "/payroll/cao") >= 1);
        // Checked only after the wait above has seen a request: a page that has not asked for
        // anything yet also has no request under way.
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
    }
    // Going back from the wizard's first step with a typed name asks first;
    // from a later step it goes one step back and keeps what was typed.
    void closingWithTypedInputAsksFirst() {
        script();
        open();
        QVERIFY(nav->back());
        WAIT_VERIFY(pushedNow->closed);
        open();
        QTest::keyClicks(find<QLineEdit>("employeeName"), QStringLiteral("Sanne de Wit"));
        QVERIFY(nav->back());
        QDialog* ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Keep"))->click();
        QVERIFY(testing::settle());
        QVERIFY(!pushedNow->closed);
        QCOMPARE(find<QLineEdit>("employeeName")->text(), QStringLiteral("Sanne de Wit"));
        QVERIFY(nav->back());
        ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Discard"))->click();
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 0);
    }

    // Fills the first two steps and moves to the last.
    void fillToLastStep() { fillWizardToLastStep(page); }

  private Q_SLOTS:
    // The fake platform goes in before the bench opens, so that nothing built on the bench can
    // reach a real photo picker.
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
    }
    void cleanup() { closeBench(); }

    // Walks the first two steps and checks at each input whether the action button follows, then
    // goes back once to see that the typed text survives.
    void stepsFollowTheForm() {
        script();
        open();
        QVERIFY(!action()->isEnabled());
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idFront")->click();
        // The blanks around the letter do not count towards the length, so " a " is one character
        // and stays too short.
        QTest::keyClicks(find<QLineEdit>("employeeName"), QStringLiteral(" a "));
        page->setBirthDate(QDate(2000, 5, 1));
        QVERIFY(!action()->isEnabled()); // a name of one character
        // The field now holds " a b", which is long enough once trimmed. The field itself keeps
        // the leading blank, as the last check of this test shows.
        QTest::keyClicks(find<QLineEdit>("employeeName"), QStringLiteral("b"));
        QVERIFY(action()->isEnabled());
        action()->click();
        // Nine digits that fail the test show the field error; eight show none.
        QTest::keyClicks(find<QLineEdit>("bsn"), QStringLiteral("11122233"));
        QVERIFY(!find<QLabel>("bsnError")->isVisible());
        // The ninth digit completes 111222334, whose weighted sum is 65 and no multiple of 11.
        // Before that the number was merely unfinished, and no error is shown for typing that is
        // still going on.
        QTest::keyClicks(find<QLineEdit>("bsn"), QStringLiteral("4"));
        QCOMPARE(find<QLabel>("bsnError")->text(), QStringLiteral("This BSN is not valid"));
        QVERIFY(find<QLabel>("bsnError")->isVisible());
        // Back keeps what was entered.
        QVERIFY(nav->back());
        // Going back from the second step moves within the wizard. It must not close the page,
        // which is why the record is checked as well as the step.
        QCOMPARE(page->step(), 0);
        QVERIFY(!pushedNow->closed);
        QCOMPARE(find<QLineEdit>("employeeName")->text(), QStringLiteral(" a b"));
    }

    // Saving is a chain of requests: create the employee, send the tax data, send the identity
    // copy. The tax request fails once, and the second click has to take up the chain there
    // without creating the employee again.
    void saveResumesAfterAFailedStep() {
        script();
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        // Two answers for the same request, used in order: the first attempt fails with 500 and
        // the retry succeeds.
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", {{"message", "BROKEN"}}, 500);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", Json::object());
        service->onJson("POST", kStaffOrg + "/staff/employees/e-9/identity-copy", Json::object());
        open();
        fillToLastStep();
        // The wage saved below is the looked-up minimum, so the look-up has to be in before the
        // save is clicked.
        WAIT_VERIFY(page->minimum().has_value());
        // 32,5 hours times 60 gives the 1950 weekly minutes expected in the request.
        QTest::keyClicks(find<QLineEdit>("weeklyHours"), QStringLiteral("32,5"));
        action()->click();
        // The line says that the employee exists, so that nobody adds it again.
        WAIT_COMPARE(
            find<QLabel>("wizardError")->text(),
            QStringLiteral("Exception: Action failed (500)\nThe employee has been created; save again to "
                           "send the rest."));
        // The page stays open after the failure with its button enabled, since that same button is
        // how the rest is sent.
        QVERIFY(!pushedNow->closed);
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
        QVERIFY(action()->isEnabled());
        action()->click();
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(pushedNow->result, QVariant(true));
        // One employee, the tax data twice (the failed and the retried), one copy.
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
        QCOMPARE(service->count("PUT", kStaffOrg + "/payroll/employees/e-9"), 2);
        // Only a front photo was taken, so one copy goes out, marked FRONT and named after its
        // side, with the picked bytes as they were.
        const auto copies = service->requestsTo("POST", kStaffOrg + "/staff/employees/e-9/identity-copy");
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies[0].query.queryItemValue("side"), QStringLiteral("FRONT"));
        QCOMPARE(copies[0].part("file")->fileName, QByteArray("id-front.jpg"));
        QCOMPARE(copies[0].part("file")->body, kStaffPhoto);
        // The whole body is compared, so an extra or a missing field fails too. Without a job in
        // the agreement the title is "Employee"; the first day defaults to today; and the wage is
        // the minimum of 1406 cents written as "14.06".
        const Json employee = service->requestsTo("POST", kStaffOrg + "/staff/employees")[0].json;
        QCOMPARE(employee, (Json{{"fullName", "Sanne de Wit"},
                                 {"homeAddress", "Oudegracht 5, 3511LX Utrecht"},
                                 {"jobTitle", "Employee"},
                                 {"employmentType", "PART_TIME"},
                                 {"termType", "INDEFINITE"},
                                 {"startOn", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                 {"birthDate", "2000-05-01"},
                                 {"weeklyMinutes", 1950},
                                 {"hourlyWage", "14.06"}}));
        // Index 1 is the retry. It has to carry the complete tax data again, because nothing of
        // the failed request counts as stored. The extra parentheses keep the commas in the braces
        // from being read as separate macro arguments.
        QCOMPARE(service->requestsTo("PUT", kStaffOrg + "/payroll/employees/e-9")[1].json,
                 (Json{{"bsn", "111222333"},
                       {"applyTaxCredit", true},
                       {"taxCreditFormOn", QDate::currentDate().toString(Qt::ISODate).toStdString()}}));
        // No job: no profile.
        QCOMPARE(service->count("POST", kStaffOrg + "/payroll/employees/e-9/profile"), 0);
    }

    // The name goes onto payslips and contracts as typed: Dutch names carry
    // words in small letters, and a correction stays a correction.
    void theNameStaysAsTyped() {
        // Tests typing in small letters and a correction in the middle of the text, the two places
        // where a field that capitalises words by itself would show.
        script();
        open();
        auto* name = find<QLineEdit>("employeeName");
        QTest::keyClicks(name, QStringLiteral("sanne de vries"));
        QCOMPARE(name->text(), QStringLiteral("sanne de vries"));
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Sanne de Vries"));
        // Position 8 lies just behind "Sanne de": five letters, a blank and two letters. Two
        // backspaces remove "de", and typing it again must not turn it into "De".
        name->setCursorPosition(8);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QStringLiteral("de"));
        QCOMPARE(name->text(), QStringLiteral("Sanne de Vries"));
    }

    // Once a save created the employee and a later step failed, the
    // record's own details are not sent again: they can no longer be
    // changed here, and a line says where they can. Leaving the wizard then
    // reloads the overview (it closes with false, not with nothing).
    void aCreatedEmployeeIsNotEditedHere() {
        // The tax request fails every time here, so the wizard stays in the state in which the
        // employee exists and the rest is unsent.
        script();
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", {{"message", "BROKEN"}}, 500);
        open();
        fillToLastStep();
        QTest::keyClicks(find<QLineEdit>("weeklyHours"), QStringLiteral("20"));
        // The note is hidden before the save, which shows that the creation is what brings it up.
        QVERIFY(!find<QLabel>("wizardSavedNote")->isVisible());
        action()->click();
        WAIT_VERIFY(!find<QLabel>("wizardError")->text().isEmpty());
        QVERIFY(find<QLabel>("wizardSavedNote")->isVisible());
        // It says what is true: the employee's page does not change these.
        QCOMPARE(find<QLabel>("wizardSavedNote")->text(), kSavedNote);
        // Text fields turn read-only, so they can still be read and copied; the date, the wage
        // choice and the address are disabled. The test goes back through all three steps, because
        // each holds details of the created record.
        QVERIFY(find<QLineEdit>("weeklyHours")->isReadOnly());
        QVERIFY(!find<QWidget>("firstDay")->isEnabled());
        QVERIFY(!find<QWidget>("payMore")->isEnabled());
        QVERIFY(nav->back());
        QVERIFY(!find<QWidget>("homeAddress")->isEnabled());
        QVERIFY(nav->back());
        QCOMPARE(page->step(), 0);
        QVERIFY(find<QLineEdit>("employeeName")->isReadOnly());
        QVERIFY(!find<QWidget>("birthDate")->isEnabled());
        QVERIFY(find<QLabel>("wizardSavedNote")->isVisible());
        QVERIFY(!pushedNow->closed);
        // The name was typed by hand, yet leaving asks no question: what was typed is already
        // stored with the employee, so nothing would be lost.
        QVERIFY(nav->back());
        WAIT_VERIFY(pushedNow->closed);
        // False says "created but not finished". A null result would tell the overview that
        // nothing happened, and the new employee would not show there.
        QCOMPARE(pushedNow->result, QVariant(false));
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
    }

    // A birth date ends today; a week holds at most 168 hours; a wage under
    // the minimum shown is refused on its field with the minimum in it.
    void impossibleValuesAreRefusedOnTheirFields() {
        // Takes the form through one refused and one accepted value per field, and checks both the
        // message and the action button, which has to be held while a refused value stands in a
        // field.
        script();
        open();
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idFront")->click();
        QTest::keyClicks(find<QLineEdit>("employeeName"), QStringLiteral("Sanne de Wit"));
        auto* birth = find<QLineEdit>("birthDateEdit");
        QTest::keyClicks(birth, QStringLiteral("2035-12-31"));
        // Return ends the input, so that the field judges the date as a whole and not a half-typed
        // one.
        QTest::keyClick(birth, Qt::Key_Return);
        QCOMPARE(find<QLabel>("birthDateError")->text(),
                 QStringLiteral("A birth date cannot be in the future."));
        QVERIFY(!action()->isEnabled());
        birth->clear();
        QTest::keyClicks(birth, QStringLiteral("2000-05-01"));
        QTest::keyClick(birth, Qt::Key_Return);
        QVERIFY(action()->isEnabled());
        action()->click();
        QTest::keyClicks(find<QLineEdit>("bsn"), QStringLiteral("111222333"));
        find<kwantel::AddressField>("homeAddress")->set(QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
        action()->click();
        QCOMPARE(page->step(), 2);
        WAIT_VERIFY(page->minimum().has_value());
        // A week has 7 times 24, that is 168 hours, so 200 is refused on the field.
        QTest::keyClicks(find<QLineEdit>("weeklyHours"), QStringLiteral("200"));
        QCOMPARE(find<QLabel>("weeklyHoursError")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QStringLiteral("Enter at most 168."));
        QVERIFY(!action()->isEnabled());
        // setText replaces the whole text, where keyClicks would add to the 200 that is already
        // there.
        find<QLineEdit>("weeklyHours")->setText(QStringLiteral("32"));
        QVERIFY(!find<QLabel>("weeklyHoursError")->isVisible());
        QVERIFY(action()->isEnabled());
        // The wage field takes part only after this box is ticked; until then the looked-up
        // minimum is the wage.
        find<QCheckBox>("payMore")->click();
        // 3,00 is 300 cents, below the looked-up 1406. The minimum has to have arrived before this
        // point, which is why the test waits for it above.
        QTest::keyClicks(find<QLineEdit>("hourlyWage"), QStringLiteral("3,00"));
        QCOMPARE(find<QLabel>("hourlyWageError")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                 QStringLiteral("At least € 14,06: the minimum for this job and age."));
        QVERIFY(!action()->isEnabled());
        // A negative wage is refused as well; the check here is on the button alone.
        find<QLineEdit>("hourlyWage")->setText(QStringLiteral("-5"));
        QVERIFY(!action()->isEnabled());
        find<QLineEdit>("hourlyWage")->setText(QStringLiteral("15,5"));
        QVERIFY(action()->isEnabled());
        // The answers for the save are scripted just before the click, as nothing before this
        // point may send any of these requests.
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", Json::object());
        service->onJson("POST", kStaffOrg + "/staff/employees/e-9/identity-copy", Json::object());
        action()->click();
        WAIT_VERIFY(pushedNow->closed);
        const Json employee = service->requestsTo("POST", kStaffOrg + "/staff/employees")[0].json;
        QCOMPARE(employee.value("birthDate", ""), "2000-05-01");
        // 32 hours times 60 is 1920 minutes; the refused 200 must leave no trace.
        QCOMPARE(employee.value("weeklyMinutes", 0), 1920);
        // A typed wage goes out with a decimal point but without filling up the cents: "15,5"
        // becomes "15.5", whereas a looked-up minimum is sent with two digits.
        QCOMPARE(employee.value("hourlyWage", ""), "15.5");
    }

    // A look-up that fails is no minimum: the minimum of the earlier inputs
    // is not shown, and not saved as the wage.
    void aFailedLookUpIsNoMinimum() {
        // The standard minimum is left out so that the two answers below are the first and the
        // second one given: 1406 for the first birth date and a failure for the next.
        script(false, false);
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"minimumCents", 1406}});
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"message", "BROKEN"}}, 500);
        open();
        // A birth date alone is enough to start the look-up, even on the first step.
        page->setBirthDate(QDate(2000, 5, 1));
        WAIT_COMPARE(page->minimum(), std::optional<std::int64_t>(1406));
        page->setBirthDate(QDate(2009, 5, 1));
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/payroll/cao/minimum"), 2);
        // Waits until the failure has been read. While a look-up is under way there is no minimum
        // either, so checking earlier would pass without proving anything about the failed answer.
        QVERIFY(testing::answered(*api));
        QCOMPARE(page->minimum(), std::nullopt);
    }

    // A change of agreement in the wizard's card leaves the step incomplete
    // until the new agreement (and its jobs) has arrived.
    void aChangedAgreementWaitsForItsJobs() {
        // The wizard is filled completely first, so that the agreement is the one thing left that
        // can hold the button.
        script();
        open();
        fillToLastStep();
        QTest::keyClicks(find<QLineEdit>("weeklyHours"), QStringLiteral("20"));
        QVERIFY(action()->isEnabled());
        // The card's own reload answers; the wizard's answer of the new
        // agreement is held, then fails.
        service->onJson("POST", kStaffOrg + "/payroll/cao", Json::object());
        // The counter is shared with the handler, which the service keeps and may call after this
        // test's own variables are gone; a reference to a local would dangle then.
        auto later = std::make_shared<int>(0);
        // The first read from now on is the card's and gets an answer. The reads after it are left
        // without one until releaseHeld gives it, so the test decides when the wizard learns of
        // the new agreement and how.
        service->onHandler("GET", kStaffOrg + "/payroll/cao", [later](const testing::Recorded&) {
            return (*later)++ == 0 ? httpkit::Response::json(R"({"id":"HORECA_2025_2026","jobs":[]})")
                                   : testing::FakeService::silence();
        });
        // The wizard and the card have both read the agreement while opening, so later reads are
        // counted from here and not from zero.
        const int asked = service->count("GET", kStaffOrg + "/payroll/cao");
        auto* card = page->findChild<kwantel::SectorAgreementCard*>();
        QVERIFY(card);
        card->set(QStringLiteral("HORECA_2025_2026"));
        // One read is the card's, the other the wizard's. Once both have gone out, the wizard's
        // own answer is the one being held.
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/payroll/cao"), asked + 2);
        QVERIFY(!action()->isEnabled());
        // The failure must not release the step: the jobs on hand belong to the old agreement, and
        // a save could otherwise combine them with the new one.
        QVERIFY(service->releaseHeld(httpkit::Response::json(R"({"message":"BOOM"})", 500)));
        QVERIFY(testing::answered(*api));
        QVERIFY(!action()->isEnabled());
        // The compact card has hidden itself (the agreement is confirmed):
        // the failure says so where "Try again" is.
        QVERIFY(!page->findChild<kwantel::SectorAgreementCard*>()->isVisible());
        QCOMPARE(find<QLabel>("caoJobsError")->text(),
                 QStringLiteral("The jobs of the new agreement could not be loaded."));
        auto* retry = find<QPushButton>("caoJobsRetry");
        QVERIFY(retry->isVisible());
        // Trying again sends one more read, which the handler holds too, so the state in between
        // can be seen: both the retry and the action button are disabled.
        retry->click();
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/payroll/cao"), asked + 3);
        QVERIFY(!retry->isEnabled());
        QVERIFY(!action()->isEnabled());
        // An agreement without jobs is a complete answer. What the step waits for is that the
        // answer arrives, not that it holds a job.
        QVERIFY(service->releaseHeld(httpkit::Response::json(R"({"id":"HORECA_2025_2026","jobs":[]})")));
        WAIT_VERIFY(!find<QWidget>("caoJobsFailed")->isVisible());
        QVERIFY(testing::answered(*api));
        QVERIFY(action()->isEnabled());
        // The failure had its own line next to the retry, so the wizard's general error line stays
        // empty throughout.
        QCOMPARE(find<QLabel>("wizardError")->text(), QString());
    }

    // Lets the older of two look-ups answer last. Its 1406 belongs to a birth date that has been
    // replaced, so the 1000 of the newer one has to stand.
    void staleMinimumIsDropped() {
        script(false, false);
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"minimumCents", 1406}});
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"minimumCents", 1000}});
        open();
        // Holds back one request, the one for the first birth date; the second passes and is
        // answered straight away. That reverses the order of arrival.
        service->hold("GET", kStaffOrg + "/payroll/cao/minimum", 1);
        page->setBirthDate(QDate(2000, 5, 1));
        WAIT_COMPARE(service->held("GET", kStaffOrg + "/payroll/cao/minimum"), 1);
        // A look-up under way counts as no minimum.
        QCOMPARE(page->minimum(), std::nullopt);
        page->setBirthDate(QDate(2009, 5, 1));
        WAIT_COMPARE(page->minimum(), std::optional<std::int64_t>(1000));
        // Releases the old answer and waits until the page has read it. Without that wait the next
        // check could run before the late answer arrives and would pass for the wrong reason.
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", kStaffOrg + "/payroll/cao/minimum"));
        QCOMPARE(page->minimum(), std::optional<std::int64_t>(1000));
        const auto asked = service->requestsTo("GET", kStaffOrg + "/payroll/cao/minimum");
        // The newest request asks for the birth date now in the field, not for the one that was
        // replaced.
        QCOMPARE(asked.last().query.queryItemValue("birthDate"), QStringLiteral("2009-05-01"));
        QCOMPARE(asked.last().query.queryItemValue("skilled"), QStringLiteral("true"));
    }

    // "Save employee" clicked while the minimum is looked up (here for a
    // first day typed just before) waits for it and saves the wage the
    // look-up gives; a look-up that fails leaves no minimum, and the
    // statutory one is asked for.
    void saveWaitsForTheMinimumInFlight_data() {
        // "wage" holds just the key that is expected in the saved employee: "hourlyWage" with 1550
        // cents as "15.50", or "wageMode" when the look-up failed.
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<Json>("wage");
        QTest::newRow("answered") << 200 << Json{{"minimumCents", 1550}} << Json{{"hourlyWage", "15.50"}};
        QTest::newRow("failed") << 500 << Json{{"message", "BROKEN"}}
                                << Json{{"wageMode", "STATUTORY_MINIMUM"}};
    }
    void saveWaitsForTheMinimumInFlight() {
        QFETCH(int, status);
        QFETCH(Json, answer);
        QFETCH(Json, wage);
        // The first minimum, 1406, answers the look-up for the birth date, and the second answer
        // is kept for the typed first day. The page must not save the 1406, which belongs to the
        // earlier day.
        script(false, false);
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"minimumCents", 1406}});
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", answer, status);
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", Json::object());
        service->onJson("POST", kStaffOrg + "/staff/employees/e-9/identity-copy", Json::object());
        open();
        fillToLastStep();
        // The first look-up has to be finished before the hold is set further down; otherwise the
        // hold could catch that one instead.
        WAIT_COMPARE(find<QLabel>("minimumText")->text().remove(QChar(0x2066)).remove(QChar(0x2069)),
                     QStringLiteral("Hourly wage: € 14,06"));
        // Working on call has no fixed hours: the field disappears, and 0 weekly minutes are sent.
        qobject_cast<QAbstractButton*>(find<QWidget>("onCall"))->click();
        QVERIFY(!find<QWidget>("weeklyHours")->isVisible());
        // A first day typed, and Save clicked at once.
        const QDate first = QDate::currentDate().addDays(3);
        auto* day = find<QLineEdit>("firstDayEdit");
        day->clear();
        QTest::keyClicks(day, first.toString(Qt::ISODate));
        service->hold("GET", kStaffOrg + "/payroll/cao/minimum", 1);
        // The button has to be enabled right after typing, because the point of the test is a
        // click that comes before the new look-up is finished.
        QVERIFY(action()->isEnabled());
        action()->click();
        WAIT_COMPARE(service->held("GET", kStaffOrg + "/payroll/cao/minimum"), 1);
        // The held look-up asks for the new first day, so the click has taken up the typed text
        // before saving.
        QCOMPARE(
            service->requestsTo("GET", kStaffOrg + "/payroll/cao/minimum").last().query.queryItemValue("on"),
            first.toString(Qt::ISODate));
        QVERIFY(find<QWidget>("minimumCard")->isVisible());
        QCOMPARE(find<QLabel>("minimumText")->text(), QStringLiteral("Looking up the minimum…"));
        // The save is already waiting, and a second click must not start another one.
        QVERIFY(!action()->isEnabled());
        // Gives a request sent too early the time to show up; a count taken immediately could miss
        // it.
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 0);
        QVERIFY(testing::releaseAndRead(*service, *api, "GET", kStaffOrg + "/payroll/cao/minimum"));
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(pushedNow->result, QVariant(true));
        const Json employee = service->requestsTo("POST", kStaffOrg + "/staff/employees")[0].json;
        QCOMPARE(employee.value("startOn", ""), first.toString(Qt::ISODate).toStdString());
        // The fallback of -1 tells a missing field apart from the 0 that is expected.
        QCOMPARE(employee.value("weeklyMinutes", -1), 0);
        // Both keys are compared with null as the fallback, so each row also checks that the other
        // key is absent: a known wage is sent without a mode, and the statutory mode without a
        // wage.
        QCOMPARE(employee.value("hourlyWage", Json()), wage.value("hourlyWage", Json()));
        QCOMPARE(employee.value("wageMode", Json()), wage.value("wageMode", Json()));
    }

    // One photo that is read and accepted, one that is read but is no valid proof of identity, and
    // one that cannot be read.
    void scanFillsTheDetails_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("name");
        QTest::newRow("read") << 200
                              << Json{{"fullName", "Sanne de Wit"},
                                      {"birthDate", "2005-04-12"},
                                      {"expiryDate", "2031-06-30"},
                                      {"acceptableForEmployerVerification", true}}
                              << ""
                              << "Sanne de Wit";
        // The details are used even though the document is refused: the name is filled in, and the
        // message tells why another document is needed.
        QTest::newRow("a driving licence")
            << 200 << Json{{"fullName", "Jan Rijder"}, {"acceptableForEmployerVerification", false}}
            << "This does not look like a passport, ID card or residence document. A driving licence is not "
               "enough for work."
            << "Jan Rijder";
        // The service's code is shown as a sentence, and the name stays empty for the user to
        // type.
        QTest::newRow("unreadable") << 422 << Json{{"message", "UNREADABLE"}}
                                    << "Exception: The photo could not be read. Type the details yourself."
                                    << "";
    }
    void scanFillsTheDetails() {
        QFETCH(int, status);
        QFETCH(Json, answer);
        QFETCH(QString, error);
        QFETCH(QString, name);
        script(true);
        service->onJson("POST", kStaffOrg + "/staff/identity-scan", answer, status);
        open();
        // The note appears when the service has said that scanning is available. The photo is
        // picked after that, so that the scan is on by then.
        WAIT_VERIFY(find<QWidget>("scanNote")->isVisible());
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idFront")->click();
        // Picking the photo is enough to send the scan; no button has to be pressed.
        WAIT_COMPARE(service->count("POST", kStaffOrg + "/staff/identity-scan"), 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Compared in the good row as well, where the error line has to be empty.
        WAIT_COMPARE(find<QLabel>("wizardError")->text(), error);
        QCOMPARE(find<QLineEdit>("employeeName")->text(), name);
        QCOMPARE(service->requestsTo("POST", kStaffOrg + "/staff/identity-scan")[0].part("file")->fileName,
                 QByteArray("id.jpg"));
        // The header may be missing from the recorded request; when it is there, it has to
        // announce a multipart upload and not the JSON of the other requests.
        QVERIFY(
            !service->requestsTo("POST", kStaffOrg + "/staff/identity-scan")[0].hasHeader("content-type") ||
            service->requestsTo("POST", kStaffOrg + "/staff/identity-scan")[0]
                .header("content-type")
                .startsWith("multipart/form-data"));
        // The licence row gives no birth date and the unreadable one gives nothing at all, so the
        // date and the expiry are checked where the answer has them.
        if (status == 200 && answer.contains("birthDate")) {
            QCOMPARE(find<QLineEdit>("birthDateEdit")->text(), QStringLiteral("2005-04-12"));
            QVERIFY(find<QLabel>("idExpiry")->isVisible());
        }
    }

    // A scan fills what is empty or came from an earlier scan; what the user
    // typed is replaced only when they say so. A birth date the scan read
    // outside the field's range stands in the field with why it is refused.
    void scanMeetsWhatWasTyped_data() {
        // An empty "choice" means that no question may come up; otherwise it is the text of the
        // button to press. The last three columns are what the form has to hold afterwards.
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("typedBirth");
        QTest::addColumn<Json>("scan");
        QTest::addColumn<QString>("choice"); // the button of the question, or "" for no question
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("birthError");
        // The typical answer, shared by the rows in which the photo and the typed text disagree.
        const Json read{
            {"fullName", "Sanne de Wit"}, {"birthDate", "2005-04-12"}, {"expiryDate", "2031-06-30"}};
        QTest::newRow("typed and kept") << "Sanne de Vries"
                                        << "2000-05-01" << read << "Keep what I typed"
                                        << "Sanne de Vries"
                                        << "2000-05-01"
                                        << "";
        QTest::newRow("typed and replaced") << "Sanne de Vries"
                                            << "2000-05-01" << read << "Use the photo"
                                            << "Sanne de Wit"
                                            << "2005-04-12"
                                            << "";
        QTest::newRow("only the name typed") << "Sanne de Vries"
                                             << "" << read << "Keep what I typed"
                                             << "Sanne de Vries"
                                             << "2005-04-12"
                                             << "";
        // Nothing was typed, so there is nothing to ask about. The date goes into the field
        // although it is refused, so that the user sees what was read and why it does not count.
        QTest::newRow("a birth date in the future")
            << ""
            << "" << Json{{"fullName", "Sanne de Wit"}, {"birthDate", "2035-01-01"}} << ""
            << "Sanne de Wit"
            << "2035-01-01"
            << "A birth date cannot be in the future.";
        // This scan holds no name, so the name stays empty; the date before 1940 is shown with the
        // range's own message.
        QTest::newRow("a birth date before the range") << ""
                                                       << "" << Json{{"birthDate", "1930-02-03"}} << ""
                                                       << ""
                                                       << "1930-02-03"
                                                       << "Choose a birth date from 1940-01-01.";
        // "onbekend" is no date. It neither clears the typed one nor counts as a difference that
        // needs a question.
        QTest::newRow("an unreadable date leaves a typed one")
            << ""
            << "2000-05-01" << Json{{"fullName", "Sanne de Wit"}, {"birthDate", "onbekend"}} << ""
            << "Sanne de Wit"
            << "2000-05-01"
            << "";
    }
    void scanMeetsWhatWasTyped() {
        QFETCH(QString, typedName);
        QFETCH(QString, typedBirth);
        QFETCH(Json, scan);
        QFETCH(QString, choice);
        QFETCH(QString, name);
        QFETCH(QString, birth);
        QFETCH(QString, birthError);
        script(true);
        service->onJson("POST", kStaffOrg + "/staff/identity-scan", scan);
        open();
        WAIT_VERIFY(find<QWidget>("scanNote")->isVisible());
        // In the rows with empty text this types nothing, and the field stays as untouched as the
        // row means it to be.
        QTest::keyClicks(find<QLineEdit>("employeeName"), typedName);
        auto* birthEdit = find<QLineEdit>("birthDateEdit");
        QTest::keyClicks(birthEdit, typedBirth);
        QTest::keyClick(birthEdit, Qt::Key_Return);
        QString asked;
        if (!choice.isEmpty())
            testing::whenDialog(this, "scanReplaceDialog", [&asked, choice](QDialog* d) {
                // The text is kept for later, because the dialog is gone once the button has been
                // clicked. "asked" is a local of the test, which outlives the dialog since the
                // test waits for it to close.
                asked = d->findChild<QLabel*>("dialogText")->text();
                testing::buttonWithText(d, choice)->click();
            });
        // The answer to the dialog is arranged before this point: the question comes up as a
        // result of the photo and may block until it is answered.
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idFront")->click();
        WAIT_COMPARE(service->count("POST", kStaffOrg + "/staff/identity-scan"), 1);
        if (!choice.isEmpty())
            WAIT_VERIFY(!asked.isEmpty());
        // The form settles only after the question has been answered and closed, so it is read
        // after that.
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_COMPARE(find<QLineEdit>("employeeName")->text(), name);
        WAIT_COMPARE(birthEdit->text(), birth);
        // In the "kept" rows the fields hold the expected values from the start, so the waits
        // above can pass before the scan has been dealt with. Once all answers are read, the
        // values are compared again.
        QVERIFY(testing::answered(*api));
        QCOMPARE(find<QLineEdit>("employeeName")->text(), name);
        QCOMPARE(birthEdit->text(), birth);
        QCOMPARE(find<QLabel>("birthDateError")->text(), birthError);
        // The question names what the photo reads and what was typed.
        if (typedBirth.isEmpty() && !choice.isEmpty())
            QCOMPARE(asked,
                     QStringLiteral("The photo reads differently from what you typed.\n"
                                    "Name: \u2068Sanne de Wit\u2069 (you typed \u2068Sanne de Vries\u2069)"));
        // Next follows what the form holds now.
        QCOMPARE(action()->isEnabled(), name.size() >= 2 && birthError.isEmpty());
    }

    // Once the employee exists (a later step failed), nothing of its record
    // changes here: a new front photo is read by no scan and only goes as
    // the identity copy; a copy the service accepted stays as it is.
    void afterCreationAPhotoIsOnlyTheCopy() {
        // The photos differ in their bytes, so the uploaded copies show which picture was sent and
        // when.
        const QByteArray newFront("\xFF\xD8\xFF\xE0 second front");
        const QByteArray newBack("\xFF\xD8\xFF\xE0 second back");
        script(true);
        service->onJson("POST", kStaffOrg + "/staff/identity-scan",
                        {{"fullName", "Sanne de Wit"}, {"birthDate", "2000-05-01"}});
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        // The tax data fails once to bring the wizard into the state under test: the employee
        // exists, and no copy has gone out.
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", {{"message", "BROKEN"}}, 500);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", Json::object());
        service->onHandler("POST", kStaffOrg + "/staff/employees/e-9/identity-copy",
                           [](const testing::Recorded& r) {
                               // The first back copy is refused.
                               static int backs = 0;
                               // The count goes up for back copies alone, since && does not
                               // evaluate its right side for a front. The first back gets a 500,
                               // and everything else is accepted.
                               if (r.query.queryItemValue("side") == QLatin1String("BACK") && backs++ == 0)
                                   return httpkit::Response::json(R"({"message":"BROKEN"})", 500);
                               return httpkit::Response::json("{}");
                           });
        open();
        WAIT_VERIFY(find<QWidget>("scanNote")->isVisible());
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idFront")->click();
        // The scan has filled in the name and birth date, so nothing is typed on this step.
        WAIT_COMPARE(find<QLineEdit>("employeeName")->text(), QStringLiteral("Sanne de Wit"));
        QVERIFY(testing::answered(*api));
        // The back has the same bytes as the first front. That is enough, as the side is told by
        // the query and not by the picture.
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idBack")->click();
        WAIT_VERIFY(action()->isEnabled());
        action()->click();
        QTest::keyClicks(find<QLineEdit>("bsn"), QStringLiteral("111222333"));
        find<kwantel::AddressField>("homeAddress")->set(QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
        action()->click();
        QTest::keyClicks(find<QLineEdit>("weeklyHours"), QStringLiteral("20"));
        WAIT_VERIFY(action()->isEnabled());
        action()->click();
        WAIT_VERIFY(!find<QLabel>("wizardError")->text().isEmpty());
        // Back to the photos: a new front is no scan and changes no detail.
        QVERIFY(nav->back());
        QVERIFY(nav->back());
        QCOMPARE(page->step(), 0);
        testing::picker().images.append(newFront);
        find<QPushButton>("idFront")->click();
        QVERIFY(testing::answered(*api));
        // Still one scan: the one from before the creation. A second one could change details that
        // are already stored.
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/identity-scan"), 1);
        QCOMPARE(find<QLineEdit>("employeeName")->text(), QStringLiteral("Sanne de Wit"));
        QCOMPARE(find<QLineEdit>("birthDateEdit")->text(), QStringLiteral("2000-05-01"));
        QVERIFY(action()->isEnabled());
        // The first click moves from the photos to the second step and the next one to the last;
        // both steps are still complete from before.
        action()->click();
        action()->click();
        QCOMPARE(page->step(), 2);
        action()->click();
        // This save sends the tax data successfully, then the new front, which is accepted, and
        // then the back, which is refused. Two copy requests mean that the chain ran as far as the
        // failing one.
        WAIT_COMPARE(service->count("POST", kStaffOrg + "/staff/employees/e-9/identity-copy"), 2);
        QVERIFY(testing::answered(*api));
        QVERIFY(!pushedNow->closed);
        // The front copy is stored now: it stays; the refused back may be taken again.
        QVERIFY(nav->back());
        QVERIFY(nav->back());
        // Each side is locked on its own, as soon as its copy has been accepted; the refused side
        // has to stay open, or the save could never be completed.
        QVERIFY(!find<QPushButton>("idFront")->isEnabled());
        QVERIFY(find<QPushButton>("idBack")->isEnabled());
        testing::picker().images.append(newBack);
        find<QPushButton>("idBack")->click();
        WAIT_VERIFY(action()->isEnabled());
        // Two clicks lead to the last step and the third one saves. What is left to send is the
        // back copy.
        action()->click();
        action()->click();
        action()->click();
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(pushedNow->result, QVariant(true));
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
        QCOMPARE(service->requestsTo("POST", kStaffOrg + "/staff/employees")[0].json.value("fullName", ""),
                 "Sanne de Wit");
        // In order: the new front, the old back that was refused, and the new back. The front does
        // not appear a second time, and the very first front photo was not uploaded as a copy at
        // all.
        const auto copies = service->requestsTo("POST", kStaffOrg + "/staff/employees/e-9/identity-copy");
        QCOMPARE(copies.size(), 3);
        QCOMPARE(copies[0].query.queryItemValue("side"), QStringLiteral("FRONT"));
        QCOMPARE(copies[0].part("file")->body, newFront);
        QCOMPARE(copies[1].part("file")->body, kStaffPhoto);
        QCOMPARE(copies[2].query.queryItemValue("side"), QStringLiteral("BACK"));
        QCOMPARE(copies[2].part("file")->body, newBack);
    }

    // A BSN field that refuses what it holds keeps "Next" disabled: the
    // digits in it are never sent in its place.
    void aRefusedBsnKeepsNextDisabled_data() {
        // An empty refusal marks the input that is accepted. The rows with a letter matter most:
        // picking out the digits alone would give a valid BSN from text the user got wrong.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("blanks and dots") << "111.222 333"
                                         << "";
        QTest::newRow("a letter among nine digits") << "111a222333"
                                                    << "A BSN consists of 9 digits.";
        QTest::newRow("a letter after nine digits") << "111222333x"
                                                    << "A BSN consists of 9 digits.";
        // The tenth digit is kept and refused. A field that cut the text at nine would accept a
        // number the user did not type.
        QTest::newRow("ten digits") << "1112223330"
                                    << "A BSN consists of 9 digits.";
        QTest::newRow("fails the test") << "111222334"
                                        << "This BSN is not valid";
    }
    void aRefusedBsnKeepsNextDisabled() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        script();
        open();
        testing::picker().images.append(kStaffPhoto);
        find<QPushButton>("idFront")->click();
        QTest::keyClicks(find<QLineEdit>("employeeName"), QStringLiteral("Sanne de Wit"));
        page->setBirthDate(QDate(2000, 5, 1));
        action()->click();
        find<kwantel::AddressField>("homeAddress")->set(QStringLiteral("Oudegracht 5, 3511LX Utrecht"));
        auto* bsn = find<QLineEdit>("bsn");
        QTest::keyClicks(bsn, typed);
        QCOMPARE(find<QLabel>("bsnError")->text(), refusal);
        QCOMPARE(action()->isEnabled(), refusal.isEmpty());
        // Return in the field and a direct call of next() both go around the disabled button, so
        // the step itself has to refuse as well.
        QTest::keyClick(bsn, Qt::Key_Return);
        page->next();
        // A refused number stays on step 1. For the accepted one, Return and next() together still
        // end on step 2, the last.
        QCOMPARE(page->step(), refusal.isEmpty() ? 2 : 1);
    }

    // The service refuses a BSN that another employee holds: the wizard goes
    // back to the field, which says why and keeps "Next" disabled until the
    // number changes; the employee created meanwhile is not created again.
    void aBsnTheServiceRefusesStandsOnItsField() {
        script();
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        // The first tax request is refused because of the number, and the second is accepted. The
        // employee has been created by then, so this is again a save that has to resume.
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", {{"message", "BSN_EXISTS"}}, 409);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", Json::object());
        service->onJson("POST", kStaffOrg + "/staff/employees/e-9/identity-copy", Json::object());
        open();
        fillToLastStep();
        QTest::keyClicks(find<QLineEdit>("weeklyHours"), QStringLiteral("20"));
        WAIT_VERIFY(action()->isEnabled());
        action()->click();
        // The failed save takes the user back to the step with the field that caused it; other
        // failures leave the wizard where it is.
        WAIT_COMPARE(page->step(), 1);
        const QString taken = QStringLiteral("An employee with this BSN is already registered.");
        QCOMPARE(find<QLabel>("bsnError")->text(), taken);
        QVERIFY(find<QLabel>("bsnError")->isVisible());
        QCOMPARE(find<QLabel>("wizardError")->text(),
                 taken + QStringLiteral("\nThe employee has been created; save again to send the rest."));
        QVERIFY(!action()->isEnabled());
        auto* bsn = find<QLineEdit>("bsn");
        // The BSN belongs to the tax data, which was not stored, so it stays open for correction
        // while the employee's own details are locked.
        QVERIFY(!bsn->isReadOnly());
        bsn->clear();
        // This number passes the test too: 9 + 16 + 21 + 24 + 25 + 24 + 21 + 16 - 2 = 154, which
        // is 14 times 11.
        QTest::keyClicks(bsn, QStringLiteral("123456782"));
        QCOMPARE(find<QLabel>("bsnError")->text(), QString());
        QVERIFY(action()->isEnabled());
        // The refused number typed again is refused again.
        bsn->setText(QStringLiteral("111 222 333"));
        QCOMPARE(find<QLabel>("bsnError")->text(), taken);
        QVERIFY(!action()->isEnabled());
        bsn->setText(QStringLiteral("123456782"));
        action()->click();
        QCOMPARE(page->step(), 2);
        action()->click();
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(pushedNow->result, QVariant(true));
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
        const auto tax = service->requestsTo("PUT", kStaffOrg + "/payroll/employees/e-9");
        // One request per save, each with the number that stood in the field at the time; the
        // creation above is counted once.
        QCOMPARE(tax.size(), 2);
        QCOMPARE(tax[0].json.value("bsn", ""), "111222333");
        QCOMPARE(tax[1].json.value("bsn", ""), "123456782");
    }
};

// Opens the hours sheet as a page of its own with a fixed "today". Mostly that is 8 March 2026, a
// Sunday, so that the day, the week, the month before and the month itself all have different
// limits.
class HoursEntryTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::HoursEntrySheet* sheet = nullptr;
    testing::Pushed* pushedNow = nullptr;
    // The 7 is the id of the employee that open() and the rows use.
    const QString path = kStaffOrg + "/staff/employees/7/hours-period";

    // The default employee started in 2024, long before the periods used, so tests that do not
    // care about the employment are not refused for it. The date is set before the sheet is shown,
    // so that its first period does not come from the real clock.
    void open(const QDate& today, const Json& employee = Json{
                                      {"id", 7}, {"full_name", "Lotte Bakker"}, {"start_on", "2024-03-01"}}) {
        sheet = new kwantel::HoursEntrySheet(*api, QStringLiteral("12"), employee);
        sheet->setToday(today);
        pushedNow = &staffPushes().emplace_back();
        testing::pushAndRecord(nav.get(), sheet, pushedNow);
    }
    QLineEdit* hours() const { return testing::child<QLineEdit>(sheet, "hoursField"); }
    // Holds what the service refused. The line for text that the hours field itself refuses is a
    // separate one, fieldError().
    QLabel* error() const { return testing::child<QLabel>(sheet, "hoursError"); }
    QLabel* fieldError() const { return testing::child<QLabel>(sheet, "hoursFieldError"); }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
    }
    void cleanup() { closeBench(); }

    // One row per kind of period, with the hours written in different ways: 7,5 gives 450 minutes,
    // 32 gives 1920 and 120.25 gives 7215.
    void sendsThePeriod_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Json>("body");
        QTest::newRow("a day") << int(hours_entry::Option::today) << "7,5"
                               << Json{{"kind", "DAY"},
                                       {"from", "2026-03-08"},
                                       {"to", "2026-03-08"},
                                       {"minutes", 450}};
        QTest::newRow("a week") << int(hours_entry::Option::thisWeek) << "32"
                                << Json{{"kind", "WEEK"},
                                        {"from", "2026-03-02"},
                                        {"to", "2026-03-08"},
                                        {"minutes", 1920}};
        // "Another month" stands on the month before, February 2026 with its 28 days. The point
        // with two digits behind it can only be a decimal point.
        QTest::newRow("a month") << int(hours_entry::Option::otherMonth) << "120.25"
                                 << Json{{"kind", "MONTH"},
                                         {"from", "2026-02-01"},
                                         {"to", "2026-02-28"},
                                         {"minutes", 7215}};
    }
    void sendsThePeriod() {
        QFETCH(int, option);
        QFETCH(QString, typed);
        QFETCH(Json, body);
        service->onJson("POST", path, Json::object());
        open(QDate(2026, 3, 8));
        sheet->choose(hours_entry::Option(option));
        QTest::keyClicks(hours(), typed);
        // Return in the hours field saves, without a click on the button.
        QTest::keyClick(hours(), Qt::Key_Return);
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(pushedNow->result, QVariant(true));
        QCOMPARE(service->requestsTo("POST", path)[0].json, body);
    }

    // A period that lies wholly before the first working day or after the
    // recorded end is refused under the choice, with Save held and nothing
    // sent; a period with a day of the employment goes whole.
    void aPeriodOutsideTheEmploymentIsRefused_data() {
        // "then" is the option chosen after the refusal to show that the sheet recovers; -1 marks
        // the row that is accepted at once. "body" is the request expected in the end.
        QTest::addColumn<Json>("employee");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("then");
        QTest::addColumn<Json>("body");
        // On 8 March this employee has not started yet. The whole week of 2 to 8 March and all of
        // February come before 20 March, but March itself contains the first working day.
        const Json starts{{"id", 7}, {"full_name", "Lotte Bakker"}, {"start_on", "2026-03-20T00:00:00Z"}};
        // This one left on 20 February, so today, this week and this month all lie after the end,
        // while February still holds days of the employment.
        const Json left{
            {"id", 7}, {"full_name", "Lotte Bakker"}, {"start_on", "2024-03-01"}, {"end_on", "2026-02-20"}};
        const QString before = "The employment starts on 2026-03-20; choose a period from that day on.";
        const QString after = "The employment ends on 2026-02-20; choose a period up to that day.";
        // The month is sent from its first to its last day, although the employment covers only a
        // part of it. 480 is the typed 8 hours in minutes.
        const Json march{{"kind", "MONTH"}, {"from", "2026-03-01"}, {"to", "2026-03-31"}, {"minutes", 480}};
        const Json february{
            {"kind", "MONTH"}, {"from", "2026-02-01"}, {"to", "2026-02-28"}, {"minutes", 480}};
        using O = hours_entry::Option;
        QTest::newRow("not started, today")
            << starts << int(O::today) << before << int(O::thisMonth) << march;
        QTest::newRow("not started, this week")
            << starts << int(O::thisWeek) << before << int(O::thisMonth) << march;
        QTest::newRow("not started, last month")
            << starts << int(O::otherMonth) << before << int(O::thisMonth) << march;
        QTest::newRow("left, today") << left << int(O::today) << after << int(O::otherMonth) << february;
        QTest::newRow("left, this week")
            << left << int(O::thisWeek) << after << int(O::otherMonth) << february;
        QTest::newRow("left, this month")
            << left << int(O::thisMonth) << after << int(O::otherMonth) << february;
        // The first working day is the Wednesday of this week. One shared day is enough, and the
        // period still begins on Monday 2 March, before the employment.
        QTest::newRow("starts midweek, this week")
            << Json{{"id", 7}, {"full_name", "Lotte Bakker"}, {"start_on", "2026-03-04"}} << int(O::thisWeek)
            << QString() << -1
            << Json{{"kind", "WEEK"}, {"from", "2026-03-02"}, {"to", "2026-03-08"}, {"minutes", 480}};
    }
    void aPeriodOutsideTheEmploymentIsRefused() {
        QFETCH(Json, employee);
        QFETCH(int, option);
        QFETCH(QString, refusal);
        QFETCH(int, then);
        QFETCH(Json, body);
        service->onJson("POST", path, Json::object());
        open(QDate(2026, 3, 8), employee);
        // The object names of the option buttons end in the number of the enum value, so a change
        // in the order of the enum has to be matched by those names.
        const auto chip = [this](int index) {
            return testing::child<QPushButton>(sheet, QStringLiteral("hoursOption%1").arg(index));
        };
        auto* save = testing::child<QPushButton>(sheet, "hoursSave");
        auto* said = sheet->findChild<QLabel*>(QStringLiteral("hoursPeriodError"));
        QVERIFY(said);
        // Reads the label anew at each call, because the message changes with the option; the
        // isolates around the date are removed for the comparison.
        const auto shown = [said] { return said->text().remove(QChar(0x2066)).remove(QChar(0x2069)); };
        chip(option)->click();
        // The hours are valid in every row, so a disabled Save can only come from the period.
        QTest::keyClicks(hours(), QStringLiteral("8"));
        if (!refusal.isEmpty()) {
            QCOMPARE(shown(), refusal);
            QVERIFY(said->isVisible());
            QVERIFY(!save->isEnabled());
            // Enter in the hours sends nothing; the choice and the text stay.
            QTest::keyClick(hours(), Qt::Key_Return);
            // The count of requests means something only after any that were started have been
            // answered.
            QVERIFY(testing::answered(*api));
            QCOMPARE(service->count("POST", path), 0);
            QVERIFY(chip(option)->isChecked());
            QCOMPARE(shown(), refusal);
            QCOMPARE(hours()->text(), QStringLiteral("8"));
            // Another option clears the message and frees Save. The hours do not have to be typed
            // again, as the checks after this show.
            chip(then)->click();
        }
        QCOMPARE(shown(), QString());
        QVERIFY(save->isEnabled());
        QTest::keyClick(hours(), Qt::Key_Return);
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(service->requestsTo("POST", path)[0].json, body);
    }

    // Zero counts as no hours: it is refused like empty text, so an entry cannot be wiped by
    // sending 0.
    void notANumberSendsNothing_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("words") << "acht";
    }
    void notANumberSendsNothing() {
        QFETCH(QString, typed);
        open(QDate(2026, 3, 8));
        hours()->setText(typed);
        // Save can be clicked with unusable hours, and the click brings up the message. That
        // differs from a refused period, which disables the button.
        testing::child<QPushButton>(sheet, "hoursSave")->click();
        QCOMPARE(fieldError()->text(), QStringLiteral("Enter a valid number of hours."));
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", path), 0);
        QVERIFY(!pushedNow->closed);
    }

    // Hours that read two ways, are negative or round to no minute are
    // refused on the field, with why; nothing is sent.
    void impossibleHoursAreRefusedOnTheField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        // With three digits behind it, the point may separate thousands or decimals: 1200 hours or
        // 1,2. The field asks instead of choosing one.
        QTest::newRow("ambiguous") << "1.200"
                                   << "“1.200” can be read two ways: write 1200 or 1,2.";
        QTest::newRow("negative") << "-5"
                                  << "Enter a valid number of hours.";
        // 0,001 hours is 0.06 of a minute and would be sent as 0. It gets a message of its own,
        // because the text is a valid number.
        QTest::newRow("no minute") << "0,001"
                                   << "This is too small: it rounds to 0.";
    }
    void impossibleHoursAreRefusedOnTheField() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        open(QDate(2026, 3, 8));
        hours()->setText(typed);
        testing::child<QPushButton>(sheet, "hoursSave")->click();
        QCOMPARE(fieldError()->text().remove(QChar(0x2066)).remove(QChar(0x2069)), refusal);
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", path), 0);
    }

    // While "Another day" refuses its text the period line names no day (the
    // day before stands in for nothing); a day that reads shows at once.
    void thePeriodLineNamesOnlyTheTypedDay() {
        open(QDate(2026, 3, 8));
        sheet->choose(hours_entry::Option::otherDay);
        auto* line = testing::child<QLabel>(sheet, "hoursPeriod");
        // Builds the expected text with the same isolates as the line has, so here nothing needs
        // to be removed before comparing.
        const auto shows = [](const QDate& day) {
            return kwantel::main::isolateLtr(kwantel::staff_flows::dayText(day));
        };
        // The option starts on the day before today, which shows that the line had a day to lose
        // when the text is refused.
        QCOMPARE(line->text(), shows(QDate(2026, 3, 7)));
        auto* day = testing::child<QLineEdit>(sheet, "hoursDayEdit");
        // The text is selected first, so that typing replaces it. Typing key by key also passes
        // through unfinished dates, as it does for a user.
        day->setFocus();
        day->selectAll();
        QTest::keyClicks(day, QStringLiteral("2026-13-45"));
        QCOMPARE(line->text(), QString());
        day->selectAll();
        QTest::keyClicks(day, QStringLiteral("2026-03-09")); // after today: refused too
        QCOMPARE(line->text(), QString());
        day->selectAll();
        QTest::keyClicks(day, QStringLiteral("2026-03-02"));
        QCOMPARE(line->text(), shows(QDate(2026, 3, 2)));
        // The typed day belongs to "Another day" alone; with "Today" the line goes back to 8
        // March.
        sheet->choose(hours_entry::Option::today);
        QCOMPARE(line->text(), shows(QDate(2026, 3, 8)));
    }

    // "Another day" is a typed date from the first working day up to today.
    void anotherDayIsTyped() {
        // Here the first working day is 2 March, so the day just before it can be typed and
        // refused by the field's lower limit.
        service->onJson("POST", path, Json::object());
        sheet = new kwantel::HoursEntrySheet(
            *api, QStringLiteral("12"),
            Json{{"id", 7}, {"full_name", "Lotte Bakker"}, {"start_on", "2026-03-02"}});
        sheet->setToday(QDate(2026, 3, 8));
        pushedNow = &staffPushes().emplace_back();
        testing::pushAndRecord(nav.get(), sheet, pushedNow);
        sheet->choose(hours_entry::Option::otherDay);
        auto* day = testing::child<QLineEdit>(sheet, "hoursDayEdit");
        QCOMPARE(day->text(), QStringLiteral("2026-03-07"));
        // One day before the start, the nearest day that has to be refused.
        day->setText(QStringLiteral("2026-03-01"));
        QTest::keyClicks(hours(), QStringLiteral("6"));
        // The refused day holds Save; Enter in the hours says why on the day.
        QVERIFY(!testing::child<QPushButton>(sheet, "hoursSave")->isEnabled());
        QTest::keyClick(hours(), Qt::Key_Return);
        QCOMPARE(testing::child<QLabel>(sheet, "hoursDayError")
                     ->text()
                     .remove(QChar(0x2066))
                     .remove(QChar(0x2069)),
                 QStringLiteral("Choose a day from the first working day (2026-03-02)."));
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", path), 0);
        // A day inside the range frees Save again, and the 6 hours typed earlier go out as 360
        // minutes.
        day->setText(QStringLiteral("2026-03-04"));
        testing::child<QPushButton>(sheet, "hoursSave")->click();
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(service->requestsTo("POST", path)[0].json,
                 (Json{{"kind", "DAY"}, {"from", "2026-03-04"}, {"to", "2026-03-04"}, {"minutes", 360}}));
    }

    // The net amount goes as typed (the service reads Dutch amounts); only
    // a text that is no amount at all is refused in the dialog.
    void aNetAmountThatIsNoAmountStaysInTheDialog() {
        // The answer is scripted from the start, so that a request sent for the refused text would
        // succeed and be counted.
        service->onJson(
            "POST", kStaffOrg + "/payroll/net-to-hours",
            {{"minutes", 5280}, {"netCents", 123456}, {"hourlyCents", 1406}, {"differenceCents", 0}});
        open(QDate(2026, 3, 8));
        sheet->choose(hours_entry::Option::otherMonth);
        testing::child<QPushButton>(sheet, "hoursFromNet")->click();
        // The dialog is fetched and worked from the test body, so that it can be checked between
        // two attempts.
        QDialog* d = testing::waitForDialog(QStringLiteral("netDialog"));
        QVERIFY(d);
        d->findChild<QLineEdit*>("netAmount")->setText(QStringLiteral("€ twaalf"));
        staffClick(d, "netWorkOut");
        QCOMPARE(d->findChild<QLabel*>("netRefusal")->text(),
                 QStringLiteral("Enter an amount such as 300,00"));
        // After the refusal the dialog stays open with its field, ready for another amount.
        QVERIFY(d->isVisible());
        d->findChild<QLineEdit*>("netAmount")->setText(QStringLiteral("1.234,56"));
        staffClick(d, "netWorkOut");
        // Exactly one request in total shows that the refused text was not sent.
        WAIT_COMPARE(service->count("POST", kStaffOrg + "/payroll/net-to-hours"), 1);
        // The amount travels as text and keeps its Dutch point and comma; turning it into a number
        // is left to the service.
        QCOMPARE(service->requestsTo("POST", kStaffOrg + "/payroll/net-to-hours")[0].json.value("net", ""),
                 "1.234,56");
    }

    void netAmountFillsTheHours() {
        // 451 minutes is not a round number of hours: divided by 60 it is 7.516..., which the
        // field shows as 7.52.
        service->onJson(
            "POST", kStaffOrg + "/payroll/net-to-hours",
            {{"minutes", 451}, {"netCents", 30000}, {"hourlyCents", 1406}, {"differenceCents", 0}});
        service->onJson("POST", path, Json::object());
        open(QDate(2026, 3, 8));
        sheet->choose(hours_entry::Option::otherMonth);
        // Arranged before the click that opens the dialog, because the dialog may hold the test
        // until somebody answers it.
        testing::whenDialog(this, "netDialog", [](QDialog* d) {
            d->findChild<QLineEdit*>("netAmount")->setText(QStringLiteral(" 300,00 "));
            staffClick(d, "netWorkOut");
        });
        testing::child<QPushButton>(sheet, "hoursFromNet")->click();
        WAIT_COMPARE(hours()->text(), QStringLiteral("7.52"));
        // The month comes from the chosen period, February, since net pay is worked out for a
        // month. The blanks around the typed amount are gone.
        QCOMPARE(service->requestsTo("POST", kStaffOrg + "/payroll/net-to-hours")[0].json,
                 (Json{{"employeeId", 7}, {"month", "2026-02"}, {"net", "300,00"}}));
        QCOMPARE(testing::child<QLabel>(sheet, "hoursNetNote")->text(),
                 QStringLiteral("€300,00 net at €14,06 an hour."));
        // Untouched, the service's exact minutes go.
        testing::child<QPushButton>(sheet, "hoursSave")->click();
        WAIT_VERIFY(pushedNow->closed);
        QCOMPARE(service->requestsTo("POST", path)[0].json.value("minutes", 0), 451);
    }

    // The first request is refused because the period holds hours already. Once the user agrees,
    // the same request goes again with "replace" in it.
    void recordedHoursAskToReplace() {
        service->onJson("POST", path, {{"message", "HOURS_EXIST:480"}}, 409);
        service->onJson("POST", path, Json::object());
        open(QDate(2026, 3, 8));
        QString asked;
        testing::whenDialog(this, "hoursReplaceDialog", [&asked](QDialog* d) {
            asked = d->findChild<QLabel*>("dialogText")->text();
            testing::buttonWithText(d, QStringLiteral("Replace"))->click();
        });
        QTest::keyClicks(hours(), QStringLiteral("7,5"));
        testing::child<QPushButton>(sheet, "hoursSave")->click();
        WAIT_VERIFY(pushedNow->closed);
        // Both amounts are shown in hours: the 480 minutes from the refusal as 8, and the typed
        // hours as 7,5.
        QCOMPARE(asked, QStringLiteral("This period already has 8 hours. Replace with 7,5 hours?"));
        const auto sent = service->requestsTo("POST", path);
        QCOMPARE(sent.size(), 2);
        // The first attempt must not carry the key at all, or recorded hours could be overwritten
        // without a question.
        QVERIFY(!sent[0].json.contains("replace"));
        QCOMPARE(sent[1].json.value("replace", false), true);
        QCOMPARE(sent[1].json.value("minutes", 0), 450);
    }

    // The service's code becomes a sentence on the sheet. The sheet stays open with Save enabled,
    // so that another period can be tried.
    void refusalIsWorded() {
        service->onJson("POST", path, {{"message", "FUTURE_PERIOD"}}, 400);
        open(QDate(2026, 3, 8));
        QTest::keyClicks(hours(), QStringLiteral("8"));
        testing::child<QPushButton>(sheet, "hoursSave")->click();
        WAIT_COMPARE(error()->text(), QStringLiteral("This period has not started yet."));
        QVERIFY(!pushedNow->closed);
        QVERIFY(testing::child<QPushButton>(sheet, "hoursSave")->isEnabled());
    }
};

// Shows the page of submitted hours with a list of the test's choosing, and checks the cards, the
// decision that is sent and the reload that follows it.
class HourApprovalsTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::HourApprovalsPage* page = nullptr;
    // Created on the navigation before the page is shown; the tests read from it the short message
    // that follows a decision.
    kwantel::Messenger* messenger = nullptr;
    const QString list = kStaffOrg + "/staff/hour-submissions";
    // Tied to the id "s1" of pendingOne(), so a decision on any other submission would not be
    // counted under this path.
    const QString decide = kStaffOrg + "/staff/hour-submissions/s1/decide";

    // A submission that waits for a decision and has something in each part of the card: a note,
    // and hours recorded earlier that an approval would replace. 450 and 480 differ, so that the
    // two amounts cannot be confused.
    Json pendingOne() {
        return Json{{"id", "s1"},
                    {"full_name", "Lotte Bakker"},
                    {"minutes", 450},
                    {"period_kind", "DAY"},
                    {"from_date", "2026-03-02"},
                    {"note", "Late shift"},
                    {"existingMinutes", 480},
                    {"status", "SUBMITTED"}};
    }
    // Takes the submissions as an array, which may be empty. Returns when the list has been read
    // exactly once, so a later count of 2 means that the page has reloaded.
    void open(const Json& submissions) {
        service->onJson("GET", list, {{"pending", 1}, {"submissions", submissions}});
        page = new kwantel::HourApprovalsPage(*api, QStringLiteral("12"));
        messenger = new kwantel::Messenger(nav.get());
        nav->show(page);
        WAIT_VERIFY(!page->loading() && service->count("GET", list) == 1);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
    }
    void cleanup() { closeBench(); }

    void showsPendingAndReviewed() {
        // Already decided, so it belongs in the lower list. Submitted and approved minutes differ
        // to show which of them is displayed: 480, as "8 h".
        Json reviewed{{"id", "s2"},
                      {"full_name", "Ahmed"},
                      {"minutes", 450},
                      {"approved_minutes", 480},
                      {"period_kind", "WEEK"},
                      {"from_date", "2026-03-02"},
                      {"status", "ADJUSTED"},
                      {"decision_note", "With the break"}};
        open(Json::array({pendingOne(), reviewed}));
        // The decided submission must not get a card with buttons.
        WAIT_COMPARE(page->findChildren<QWidget*>("pendingHours").size(), 1);
        QVERIFY(!page->findChild<QWidget*>("allReviewed"));
        // The isolates stand inside the quotation marks, around what the employee wrote, so that
        // text in another direction cannot disturb the sentence around it.
        QCOMPARE(page->findChild<QLabel*>("pendingNote")->text(), QStringLiteral("“\u2068Late shift\u2069”"));
        QCOMPARE(page->findChild<QLabel*>("pendingExisting")->text(),
                 QStringLiteral("Already recorded: 8 h; approving replaces it."));
        QCOMPARE(page->findChild<QLabel*>("pendingPeriod")->text(), QStringLiteral("2 March 2026"));
        auto* rows = page->findChild<QAbstractItemView*>("reviewedList");
        QVERIFY(rows);
        // A week is named by its first day; the period of a single day, as on the card above, is
        // just the date.
        QCOMPARE(rows->model()->index(0, 0).data().toString(),
                 QStringLiteral("\u2068Ahmed\u2069 · week of 2 March 2026"));
        QCOMPARE(rows->model()->index(0, 0).data(kwantel::CardListModel::SubtitleRole).toString(),
                 QStringLiteral("Adjusted · 8 h · \u2068With the break\u2069"));
    }

    // Three submissions whose notes hold 200,000 characters (one of
    // 10,000,000) show at once, each note's start cut with "…", and the page
    // is laid out again at once when the window is resized; the decision
    // sent for one of them is unchanged.
    void hugeNotesShowTheirStart() {
        Json submissions = Json::array();
        for (int i = 0; i < 3; ++i) {
            Json s = pendingOne();
            s["id"] = "s" + std::to_string(i + 1);
            std::string note;
            const std::size_t size = i == 2 ? 10'000'000 : 200'000;
            // Adds whole sentences until the size is reached, so the note ends up slightly longer
            // than asked for and has blanks at which a line can break.
            while (note.size() < size)
                note += "Avonddienst met inval voor een collega ";
            s["note"] = note;
            submissions.push_back(s);
        }
        service->onJson("POST", decide, {{"employeeNotified", true}});
        open(submissions);
        WAIT_COMPARE(page->findChildren<QWidget*>("pendingHours").size(), 3);
        QVERIFY(testing::settle()); // shown and laid out
        for (QLabel* note : page->findChildren<QLabel*>("pendingNote")) {
            QVERIFY(note->isVisible());
            // The limit applies to the text handed to the label, so the cost of laying it out does
            // not grow with the note. A failure prints the first 80 characters and not the whole
            // text.
            QVERIFY2(note->text().size() <= kwantel::bidi::kParagraphMost, qPrintable(note->text().left(80)));
            QVERIFY(note->text().startsWith(QStringLiteral("“\u2068Avonddienst met inval")));
            QVERIFY(note->text().endsWith(QStringLiteral("…")));
        }
        // Wraps the text anew at a narrower, a wider and the original width, with a full layout
        // after each.
        for (const int width : {700, 1200, 900}) {
            nav->resize(width, 1000);
            QVERIFY(testing::settle());
        }
        // Uses the first card, the one for "s1", to which the "decide" path belongs. The body
        // holds the decision alone: the long note is not sent back.
        QTest::mouseClick(page->findChildren<QPushButton*>("approveHours").at(0), Qt::LeftButton);
        WAIT_COMPARE(service->count("POST", decide), 1);
        QCOMPARE(service->requestsTo("POST", decide).at(0).json, (Json{{"decision", "APPROVE"}}));
    }

    // With nothing to decide and nothing decided, the page says so and leaves out the list of
    // earlier decisions.
    void nothingPending() {
        open(Json::array());
        WAIT_VERIFY(page->findChild<QWidget*>("allReviewed"));
        QVERIFY(!page->findChild<QWidget*>("reviewedList"));
    }

    void approveSendsOnlyTheDecisionOnce() {
        service->onJson("POST", decide, {{"employeeNotified", true}});
        open(Json::array({pendingOne()}));
        // Holds the answer, so that the page can be looked at while the decision is on its way.
        service->hold("POST", decide, 1);
        auto* approve = page->findChild<QPushButton*>("approveHours");
        approve->click();
        WAIT_COMPARE(service->held("POST", decide), 1);
        QVERIFY(!approve->isEnabled());
        // All ways to decide are locked together: a rejection sent after an approval would
        // contradict it.
        QVERIFY(!page->findChild<QPushButton*>("rejectHours")->isEnabled());
        // Clicking a disabled button does nothing; the count of one request further down relies on
        // that.
        approve->click();
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", decide));
        // The sentence about informing the employee depends on "employeeNotified" in the answer.
        // With false, as in other tests here, the message is "Saved." alone.
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Saved. \u2068Lotte Bakker\u2069 is informed."));
        QCOMPARE(service->count("POST", decide), 1);
        QCOMPARE(service->requestsTo("POST", decide)[0].json, (Json{{"decision", "APPROVE"}}));
        WAIT_COMPARE(service->count("GET", list), 2);
    }

    // A decision under way keeps its card's buttons disabled when the list
    // is built again in another language: no second decision is sent.
    void aDecisionUnderWayStaysDisabledAcrossALanguageChange() {
        service->onJson("POST", decide, {{"employeeNotified", false}});
        open(Json::array({pendingOne()}));
        service->hold("POST", decide, 1);
        page->findChild<QPushButton*>("approveHours")->click();
        WAIT_COMPARE(service->held("POST", decide), 1);
        // The change builds the cards anew, so the buttons found before it may be gone, and the
        // state "under way" has to be kept outside the widgets. Below, the buttons are looked up
        // again.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        // Lets the rebuild happen, including work that was put off to the event loop.
        QCoreApplication::processEvents();
        int shown = 0;
        // Cards of the old language may still exist for a moment; isVisibleTo leaves out the
        // hidden ones. The count of 3 then shows that the loop did meet one button of each kind
        // and did not pass by finding none.
        for (const char* name : {"approveHours", "adjustHours", "rejectHours"})
            for (QPushButton* b : page->findChildren<QPushButton*>(QString::fromLatin1(name)))
                if (b->isVisibleTo(page)) {
                    ++shown;
                    QVERIFY2(!b->isEnabled(), name);
                    b->click();
                }
        QCOMPARE(shown, 3);
        // Back to English before the answer is released. This builds the cards once more with the
        // decision still under way.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        QVERIFY(testing::releaseAndRead(*service, *api, "POST", decide));
        WAIT_COMPARE(service->count("GET", list), 2);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        QCOMPARE(service->count("POST", decide), 1);
        QVERIFY(testing::settle());
        // Adjust and Reject would open a dialog, so a click that got through would show here even
        // without a request.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The function passed to whenDialog works the dialog in two rounds: a text that is refused,
    // then one that is accepted. A check that fails inside it returns from that function only,
    // which is why "refused" is tested outside.
    void adjustRefusesANonNumber() {
        service->onJson("POST", decide, {{"employeeNotified", false}});
        open(Json::array({pendingOne()}));
        bool refused = false;
        testing::whenDialog(this, "decisionDialog", [this, &refused](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>("decisionHours");
            // The field starts with the submitted hours: 450 minutes as 7,5.
            QCOMPARE(field->text(), QStringLiteral("7,5"));
            field->setText(QStringLiteral("acht"));
            staffClick(d, "decisionConfirm");
            QVERIFY(d->isVisible());
            QCOMPARE(d->findChild<QLabel*>("decisionError")->text(),
                     QStringLiteral("Enter a valid number of hours."));
            QVERIFY(testing::settle());
            QCOMPARE(service->count("POST", decide), 0);
            // Set only after all checks on the refusal have passed, so the wait below fails if the
            // first round did not get this far.
            refused = true;
            field->setText(QStringLiteral("8"));
            // The blanks around the note must not reach the service.
            d->findChild<QLineEdit*>("decisionNote")->setText(QStringLiteral("  With the break "));
            staffClick(d, "decisionConfirm");
        });
        page->findChild<QPushButton*>("adjustHours")->click();
        WAIT_VERIFY(refused);
        WAIT_COMPARE(service->count("POST", decide), 1);
        // Adjusting sends the new amount, 8 hours as 480 minutes, where an approval sends no
        // minutes at all.
        QCOMPARE(service->requestsTo("POST", decide)[0].json,
                 (Json{{"decision", "ADJUST"}, {"minutes", 480}, {"note", "With the break"}}));
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Saved."));
    }

    // A rejection the service refuses (no reason given) keeps the dialog
    // open with the refusal in it, so that the reason can be written there;
    // nothing closes until the decision is saved.
    void aRefusedRejectionStaysInTheDialog() {
        // It is the service that demands a reason: the dialog sends the rejection without one and
        // has to cope with the refusal.
        service->onJson("POST", decide, {{"message", "REASON_REQUIRED"}}, 400);
        service->onJson("POST", decide, {{"employeeNotified", false}});
        open(Json::array({pendingOne()}));
        page->findChild<QPushButton*>("rejectHours")->click();
        QDialog* d = testing::waitForDialog(QStringLiteral("decisionDialog"));
        QVERIFY(d);
        // A rejection has no hours to enter, so the shared dialog leaves the field out.
        QVERIFY(!d->findChild<QLineEdit*>("decisionHours"));
        staffClick(d, "decisionConfirm");
        auto* refusal = d->findChild<QLabel*>("decisionError");
        WAIT_COMPARE(refusal->text(), QStringLiteral("Write the reason briefly."));
        QVERIFY(refusal->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), d);
        // No message and no reload yet: both belong to a decision that has been saved.
        QCOMPARE(messenger->lastText(), QString());
        // An empty note is left out of the body rather than sent as empty text.
        QCOMPARE(service->requestsTo("POST", decide)[0].json, (Json{{"decision", "REJECT"}}));
        QCOMPARE(service->count("GET", list), 1); // not reloaded
        d->findChild<QLineEdit*>("decisionNote")->setText(QStringLiteral("The shop was closed"));
        staffClick(d, "decisionConfirm");
        // The dialog closes by itself after the accepted answer. The second request repeats the
        // decision with the reason added.
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Saved."));
        QCOMPARE(service->requestsTo("POST", decide)[1].json,
                 (Json{{"decision", "REJECT"}, {"note", "The shop was closed"}}));
    }

    // Cancelling closes the dialog without a request, and the count is taken after the page has
    // had time to send one.
    void cancelSendsNothing() {
        open(Json::array({pendingOne()}));
        testing::whenDialog(this, "decisionDialog", [](QDialog* d) { staffClick(d, "decisionCancel"); });
        page->findChild<QPushButton*>("rejectHours")->click();
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(testing::settle());
        QCOMPARE(service->count("POST", decide), 0);
    }
};

// The overview and the employee page open these screens through the registry.
class StaffOpenersTest : public QObject, public testing::ScreenBench {
    Q_OBJECT
    kwantel::Messenger* messenger = nullptr;

    // Scripts everything the overview loads. The two pending submissions make the "hoursWaiting"
    // tile appear, and the tests take that tile as the sign that the overview is ready. The
    // agreement can be replaced for tests that need one to confirm.
    void scriptOverview(const Json& cao = Json{{"id", "NONE"}}) {
        service->onJson("GET", kStaffOrg + "/staff/employees", Json::array());
        service->onJson("GET", kStaffOrg + "/payroll/runs", Json::array());
        service->onJson("GET", kStaffOrg + "/payroll/settings", Json{{"wage_tax_number", "1"}});
        service->onJson("GET", kStaffOrg + "/staff/hour-submissions",
                        Json{{"pending", 2}, {"submissions", Json::array()}});
        service->onJson("GET", kStaffOrg + "/payroll/cao", cao);
    }

    // The hours sheet as the employee page opens it for an employee at work.
    QDialog* openHoursSheet() {
        // Going through the employee page tests the sheet as a dialog, with its focus and its
        // keys, where HoursEntryTest shows it as a page.
        auto* page = new kwantel::EmployeePage(
            *api, QStringLiteral("12"),
            Json{{"id", 7}, {"full_name", "Lotte Bakker"}, {"status", "ACTIVE"}, {"start_on", "2024-03-01"}},
            true);
        nav->show(page);
        // This function returns a value, so the checking macros, which return nothing, cannot be
        // used in it. A null pointer reports the failure, and the callers test for it.
        if (!testing::waitFor([page] { return testing::child<QWidget>(page, "employeeHours")->isVisible(); }))
            return nullptr;
        testing::child<QPushButton>(page, "employeeHours")->click();
        return testing::waitForDialog(QStringLiteral("hoursEntrySheet"));
    }

    // The wizard's loads, its creation of "e-9" and the answer of its tax step.
    void scriptWizard(const Json& taxAnswer, int taxStatus) {
        // Leaves out the agreement, which the wizard reads as well: scriptOverview provides it, so
        // both have to be called. A taxStatus of 500 leaves a created employee in a wizard that
        // stays open.
        service->onJson("GET", kStaffOrg + "/staff/identity-scan/status", {{"enabled", false}});
        service->onJson("GET", kStaffOrg + "/staff/settings", {{"work_address", "Damstraat 12, Amsterdam"}});
        service->onJson("GET", kStaffOrg + "/payroll/cao/minimum", {{"minimumCents", 1406}});
        service->onJson("POST", kStaffOrg + "/staff/employees", {{"id", "e-9"}}, 201);
        service->onJson("PUT", kStaffOrg + "/payroll/employees/e-9", taxAnswer, taxStatus);
    }
    // The overview as the stack's first page and the wizard it opened, loaded.
    void openWizardOverTheOverview(kwantel::PayrollPage** overview,
                                   QPointer<kwantel::SimpleAddEmployeePage>* wizard) {
        *overview = new kwantel::PayrollPage(*api, Json{{"id", 12}, {"role", "OWNER"}});
        // Set as the base and not pushed, so that popToBase, which stands for the sidebar, has
        // this page to return to.
        nav->setBase(*overview);
        WAIT_VERIFY(testing::child<QWidget>(*overview, "hoursWaiting")->isVisible());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        testing::child<QPushButton>(*overview, "addEmployee")->click();
        WAIT_VERIFY(qobject_cast<kwantel::SimpleAddEmployeePage*>(nav->top()));
        *wizard = qobject_cast<kwantel::SimpleAddEmployeePage*>(nav->top());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        openBench({900, 1000});
        // The messenger exists before the pages do, so a message shown early is caught as well.
        messenger = new kwantel::Messenger(nav.get());
    }
    void cleanup() { closeBench(); }

    // Covers the three ways a wizard can end as the overview sees them: true, false and nothing.
    void overviewOpensTheWizardAndReloadsAfterASave() {
        scriptOverview();
        auto* overview = new kwantel::PayrollPage(*api, Json{{"id", 12}, {"role", "OWNER"}});
        nav->show(overview);
        WAIT_VERIFY(testing::child<QWidget>(overview, "hoursWaiting")->isVisible());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        testing::child<QPushButton>(overview, "addEmployee")->click();
        WAIT_VERIFY(qobject_cast<kwantel::SimpleAddEmployeePage*>(nav->top()));
        auto* wizard = qobject_cast<kwantel::Page*>(nav->top());
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Closes the wizard with the result of a finished save, without filling it in: what counts
        // here is how the overview reacts. The second read of the employees is the reload after
        // the first load.
        wizard->close(true);
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/staff/employees"), 2);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Left after it created the employee (a later step failed): the
        // overview reloads too, so that the new employee shows.
        testing::child<QPushButton>(overview, "addEmployee")->click();
        WAIT_VERIFY(qobject_cast<kwantel::SimpleAddEmployeePage*>(nav->top()));
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        qobject_cast<kwantel::Page*>(nav->top())->close(false);
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/staff/employees"), 3);
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Left without anything saved: nothing to reload.
        testing::child<QPushButton>(overview, "addEmployee")->click();
        WAIT_VERIFY(qobject_cast<kwantel::SimpleAddEmployeePage*>(nav->top()));
        WAIT_VERIFY(testing::noRequestUnderWay(*api));
        // Nothing was typed, so going back leaves the wizard at once and without a question.
        QVERIFY(nav->back());
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("GET", kStaffOrg + "/staff/employees"), 3);
        // Emits the tile's signal directly, which takes the same path as a click.
        testing::child<kwantel::Tile>(overview, "hoursWaiting")->clicked();
        WAIT_VERIFY(qobject_cast<kwantel::HourApprovalsPage*>(nav->top()));
    }

    // Enter after a refused day: nothing is sent, and the sheet keeps
    // "Another day" with the typed day and its message (a chip that had the
    // focus is no default button that Enter would click).
    void enterAfterARefusedDaySendsNothing() {
        const QString hoursPath = kStaffOrg + "/staff/employees/7/hours-period";
        service->onJson("POST", hoursPath, Json::object());
        QDialog* sheet = openHoursSheet();
        QVERIFY(sheet);
        auto* form = sheet->findChild<kwantel::HoursEntrySheet*>();
        WAIT_VERIFY(sheet->findChild<QPushButton*>("hoursOption1")->isVisible());
        // A real mouse click, because it also moves the focus to the chip, the situation in which
        // Enter might press it again.
        QTest::mouseClick(sheet->findChild<QPushButton*>("hoursOption1"), Qt::LeftButton);
        QCOMPARE(form->option(), hours_entry::Option::otherDay);
        auto* day = sheet->findChild<QLineEdit*>("hoursDayEdit");
        // Counted from the real date, as the sheet opened this way gets no fixed "today". A week
        // ahead is refused on whatever day the test runs.
        const QString later = QDate::currentDate().addDays(7).toString(Qt::ISODate);
        day->setFocus();
        day->selectAll();
        QTest::keyClicks(day, later);
        auto* typedHours = sheet->findChild<QLineEdit*>("hoursField");
        typedHours->setFocus();
        QTest::keyClicks(typedHours, QStringLiteral("8"));
        QTest::keyClick(typedHours, Qt::Key_Return);
        QVERIFY(sheet->focusWidget());
        // The refused save may have moved the focus, so Enter goes once to whatever has it now and
        // then again to the hours field. Neither may send anything or change the option.
        QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
        QTest::keyClick(typedHours, Qt::Key_Return);
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("POST", hoursPath), 0);
        QVERIFY(sheet->isVisible());
        QCOMPARE(form->option(), hours_entry::Option::otherDay);
        QVERIFY(sheet->findChild<QPushButton*>("hoursOption1")->isChecked());
        QVERIFY(day->isVisible());
        // The refused text stays as typed and is not replaced by a valid day, so that the user can
        // see and correct it.
        QCOMPARE(day->text(), later);
        QCOMPARE(sheet->findChild<QLabel*>("hoursDayError")->text(),
                 QStringLiteral("Hours are recorded up to today."));
        QCOMPARE(typedHours->text(), QStringLiteral("8"));
        // Typed input: Esc asks first; "Discard" closes the sheet unsaved.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QDialog* ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Discard"))->click();
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(service->count("POST", hoursPath), 0);
    }

    // The overview reloads once the wizard created an employee or changed
    // the agreement, however the wizard goes: the sidebar taking the section
    // back to the overview, or going back step by step. Left untouched, the
    // overview has nothing to reload.
    void theOverviewReloadsHoweverTheWizardGoes_data() {
        // "done" is what happened in the wizard, "way" is how it is left, and "reloads" tells
        // whether the overview has to read its employees again.
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("created, by the sidebar") << "created"
                                                 << "sidebar" << true;
        QTest::newRow("created, going back") << "created"
                                             << "back" << true;
        QTest::newRow("agreement answered, by the sidebar") << "agreement"
                                                            << "sidebar" << true;
        QTest::newRow("agreement answered, going back") << "agreement"
                                                        << "back" << true;
        QTest::newRow("nothing done, by the sidebar") << "nothing"
                                                      << "sidebar" << false;
    }
    void theOverviewReloadsHoweverTheWizardGoes() {
        QFETCH(QString, done);
        QFETCH(QString, way);
        QFETCH(bool, reloads);
        const bool agreement = done == QLatin1String("agreement");
        // An agreement with "confirmNeeded" makes the wizard's card ask for a confirmation, which
        // gives the test its "caoYes" button. The other rows have no agreement and therefore no
        // question.
        scriptOverview(agreement
                           ? Json{{"id", "HORECA_2025_2026"},
                                  {"confirmNeeded", true},
                                  {"short", {{"nl", "Horeca"}, {"en", "Hospitality"}, {"ar", "الضيافة"}}}}
                           : Json{{"id", "NONE"}});
        service->onJson("POST", kStaffOrg + "/payroll/cao/confirm", Json::object());
        // The failing tax request keeps the wizard open after the creation; a successful save
        // would close it before the way out could be tested.
        scriptWizard(Json{{"message", "BROKEN"}}, 500);
        kwantel::PayrollPage* overview = nullptr;
        // A QPointer becomes null when the wizard is deleted. The test uses that to see that it is
        // really gone and not just hidden.
        QPointer<kwantel::SimpleAddEmployeePage> wizard;
        openWizardOverTheOverview(&overview, &wizard);
        QVERIFY(wizard);
        if (done == QLatin1String("created")) {
            fillWizardToLastStep(wizard);
            QTest::keyClicks(testing::child<QLineEdit>(wizard, "weeklyHours"), QStringLiteral("20"));
            WAIT_VERIFY(testing::child<QPushButton>(wizard, "wizardAction")->isEnabled());
            testing::child<QPushButton>(wizard, "wizardAction")->click();
            WAIT_VERIFY(!testing::child<QLabel>(wizard, "wizardError")->text().isEmpty());
            QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
        } else if (agreement) {
            WAIT_VERIFY(wizard->findChild<QPushButton*>("caoYes"));
            const int asked = service->count("GET", kStaffOrg + "/payroll/cao");
            wizard->findChild<QPushButton*>("caoYes")->click();
            WAIT_COMPARE(service->count("POST", kStaffOrg + "/payroll/cao/confirm"), 1);
            // The card reads the agreement again, then the wizard does.
            WAIT_COMPARE(service->count("GET", kStaffOrg + "/payroll/cao"), asked + 2);
        }
        QVERIFY(testing::answered(*api));
        // Taken after all answers are in and just before leaving, so a load from the opening
        // cannot be mistaken for the reload.
        const int loads = service->count("GET", kStaffOrg + "/staff/employees");
        if (way == QLatin1String("sidebar")) {
            nav->popToBase();
        } else {
            // From the last step it takes three: two steps back and one to leave. From the first
            // it takes one. The loop ends as soon as the wizard is no longer on top, so the
            // overview itself is not popped, and the limit of 4 keeps a wizard that will not go
            // from looping forever.
            for (int i = 0; i < 4 && wizard && nav->top() == wizard; ++i)
                QVERIFY(nav->back());
        }
        WAIT_VERIFY(!wizard);
        QCOMPARE(nav->top(), overview);
        if (reloads)
            WAIT_COMPARE(service->count("GET", kStaffOrg + "/staff/employees"), loads + 1);
        // Waits for everything under way before the final count, so that a second reload, or one
        // that should not happen at all, is caught.
        QVERIFY(testing::answered(*api));
        QCOMPARE(service->count("GET", kStaffOrg + "/staff/employees"), loads + (reloads ? 1 : 0));
    }

    // The wizard taken away by the sidebar while the creation is under way:
    // the overview looks again at once and once more when the creation has
    // answered, and then lists the new employee, once.
    void theOverviewListsAnEmployeeCreatedAfterTheWizardWent() {
        scriptOverview();
        scriptWizard(Json::object(), 200);
        // Shared by the handler and the test, and kept alive by the handler for as long as the
        // service holds it. It stands for the service's own record of whether the employee exists.
        auto created = std::make_shared<bool>(false);
        // Takes the place of the fixed empty list from scriptOverview, since the answer has to
        // change in the course of the test. It is worked out at each request.
        service->onHandler("GET", kStaffOrg + "/staff/employees", [created](const testing::Recorded&) {
            const Json list =
                *created
                    ? Json::array({Json{{"id", "e-9"}, {"full_name", "Sanne de Wit"}, {"status", "ACTIVE"}}})
                    : Json::array();
            return httpkit::Response::json(QByteArray::fromStdString(list.dump()));
        });
        kwantel::PayrollPage* overview = nullptr;
        QPointer<kwantel::SimpleAddEmployeePage> wizard;
        openWizardOverTheOverview(&overview, &wizard);
        QVERIFY(wizard);
        fillWizardToLastStep(wizard);
        QTest::keyClicks(testing::child<QLineEdit>(wizard, "weeklyHours"), QStringLiteral("20"));
        WAIT_VERIFY(testing::child<QPushButton>(wizard, "wizardAction")->isEnabled());
        // Set only after the wizard is filled in, right before the click, so that the creation is
        // on its way and unanswered when the wizard goes.
        service->hold("POST", kStaffOrg + "/staff/employees");
        testing::child<QPushButton>(wizard, "wizardAction")->click();
        WAIT_COMPARE(service->held("POST", kStaffOrg + "/staff/employees"), 1);
        const int loads = service->count("GET", kStaffOrg + "/staff/employees");
        nav->popToBase();
        WAIT_VERIFY(!wizard);
        QCOMPARE(nav->top(), overview);
        // At once: the creation may be in by the time the list is read.
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/staff/employees"), loads + 1);
        QVERIFY(testing::answered(*api));
        auto* list = testing::child<QListView>(overview, "employeeList")->model();
        // This first reload came too early: the creation has not answered, so the list is still
        // empty. Without a second look the employee would stay missing.
        QCOMPARE(list->rowCount(), 0);
        // The creation answers: the overview looks again and lists her.
        *created = true;
        // The flag is set before this release; the other way round, the reload could read the list
        // while it still lacks the employee.
        service->release("POST", kStaffOrg + "/staff/employees");
        WAIT_COMPARE(service->count("GET", kStaffOrg + "/staff/employees"), loads + 2);
        WAIT_COMPARE(list->rowCount(), 1);
        // A late third reload or a second row would show after this wait, so the exact counts are
        // checked once more behind it.
        QVERIFY(testing::answered(*api));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(service->count("POST", kStaffOrg + "/staff/employees"), 1);
        QCOMPARE(service->count("GET", kStaffOrg + "/staff/employees"), loads + 2);
        // What the gone wizard would have sent next is not sent.
        QCOMPARE(service->count("PUT", kStaffOrg + "/payroll/employees/e-9"), 0);
    }

    // The hours sheet opens with the keyboard in the hours field: digits
    // typed at once land there, not on a chip.
    void theHoursSheetTakesDigitsAtOnce() {
        QDialog* sheet = openHoursSheet();
        QVERIFY(sheet);
        auto* hours = sheet->findChild<QLineEdit*>("hoursField");
        // Waits for the focus itself, since the dialog may be visible before the keyboard has
        // arrived in the field.
        WAIT_VERIFY(QApplication::focusWidget() == hours);
        // Types into whatever has the focus and not into the field directly; otherwise the test
        // would pass even if the focus were elsewhere.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QCOMPARE(hours->text(), QStringLiteral("7"));
        // Work put off until after the opening could still move the focus or select the text. The
        // second digit has to join the first as "75" and not replace it.
        QVERIFY(testing::settle());
        QCOMPARE(QApplication::focusWidget(), hours);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCOMPARE(hours->text(), QStringLiteral("75"));
        // The typed digits count as input to lose, so closing asks first. The test answers, so
        // that no dialog is left open for the next one.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QDialog* ask = testing::waitForDialog(QStringLiteral("discardDialog"));
        QVERIFY(ask);
        testing::buttonWithText(ask, QStringLiteral("Discard"))->click();
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

    // "Report sick" for an employee whose employment begins after tomorrow
    // says why at once; no calendar that refuses every day, nothing sent.
    void reportingSickBeforeTheEmploymentBeginsSaysWhy() {
        service->onJson("GET", kStaffOrg + "/payroll/sick-cases", Json::array());
        service->onJson("GET", kStaffOrg + "/payroll/holiday-hours", Json::array());
        // Twenty days ahead lies after tomorrow, the last day on which sickness can be reported,
        // so no possible day is left.
        const QDate start = QDate::currentDate().addDays(20);
        auto* page = new kwantel::EmployeePage(*api, QStringLiteral("12"),
                                               Json{{"id", 7},
                                                    {"full_name", "Lotte Bakker"},
                                                    {"status", "ACTIVE"},
                                                    {"start_on", start.toString(Qt::ISODate).toStdString()}},
                                               true);
        nav->show(page);
        WAIT_VERIFY(page->findChild<QPushButton*>("reportSick"));
        WAIT_VERIFY(page->findChild<QPushButton*>("reportSick")->isVisible());
        page->findChild<QPushButton*>("reportSick")->click();
        // The date is wrapped in isolates here, because the message is compared exactly as it is
        // shown.
        const QString why =
            QStringLiteral("The employment starts on %1; sickness can be reported from that day on.")
                .arg(kwantel::main::isolateLtr(start.toString(Qt::ISODate)));
        WAIT_COMPARE(messenger->lastText(), why);
        QVERIFY(testing::settle());
        // Neither the date dialog nor a request may follow the message.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(service->count("POST", kStaffOrg + "/payroll/sick-cases"), 0);
    }

    void employeePageSaysHoursSaved() {
        service->onJson("POST", kStaffOrg + "/staff/employees/7/hours-period", Json::object());
        auto* page = new kwantel::EmployeePage(
            *api, QStringLiteral("12"),
            Json{{"id", 7}, {"full_name", "Lotte Bakker"}, {"status", "ACTIVE"}, {"start_on", "2024-03-01"}},
            true);
        nav->show(page);
        // Arranged before the button is clicked, because the sheet opens as a dialog and may hold
        // the test until it closes. It saves 8 hours with the option the sheet starts with.
        testing::whenDialog(this, "hoursEntrySheet", [](QDialog* d) {
            QTest::keyClicks(d->findChild<QLineEdit*>("hoursField"), QStringLiteral("8"));
            d->findChild<QPushButton*>("hoursSave")->click();
        });
        WAIT_VERIFY(testing::child<QWidget>(page, "employeeHours")->isVisible());
        testing::child<QPushButton>(page, "employeeHours")->click();
        // The confirmation comes from the employee page after the sheet has closed with success;
        // the sheet itself is gone by then.
        WAIT_COMPARE(messenger->lastText(), QStringLiteral("Hours saved"));
        QCOMPARE(service->requestsTo("POST", kStaffOrg + "/staff/employees/7/hours-period")[0].json.value(
                     "minutes", 0),
                 480);
    }
};

// Each test class of the file is listed here. The moc file comes last, because the Q_OBJECT
// classes are defined in this .cpp and the generated code needs their full definitions above it.
KWANTEL_TEST(StaffRulesTest)
KWANTEL_TEST(StaffOpenersTest)
KWANTEL_TEST(AddEmployeeTest)
KWANTEL_TEST(HoursEntryTest)
KWANTEL_TEST(HourApprovalsTest)

#include "test_staff.moc"
