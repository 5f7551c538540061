// The stand-in's payroll area: the demo's pay months in every state, a
// month's road through calculation, posting and reversal, and the demo data
// made from one set of employees telling one story on every screen.
#include "books_data.h"
#include "core/safe_save.h"
#include "payroll_data.h"
#include "support/local_stand_in.h"
#include "support/test_main.h"

#include <QTest>

#include <set>

using kwantel::Json;
namespace pd = localservice::payroll_data;

namespace {
// An absent key reads as 0, so a slip without sick or holiday pay still adds up. The default is
// typed 64-bit because it decides the type in which the amount is read.
std::int64_t centsIn(const Json& j, const char* key) {
    return j.value(key, std::int64_t(0));
}
// The demo's months calculated on `today` as the stand-in seeds them.
Json demoRuns(const Json& employees, const QDate& today) {
    // Starts as an array, so a day with no calculated months gives an empty list and not null.
    Json runs = Json::array();
    int n = 0;
    // One counter serves all the months: it lives outside the loop and is captured by reference.
    // Ids therefore run on from month to month, which lets a test look a slip up by id across
    // runs.
    const auto nextId = [&n] { return std::to_string(++n); };
    for (const QDate& first : pd::calculatedMonths(today)) {
        pd::MonthInputs in;
        in.travelRateCents = 21;
        // May is the month that gets the holiday allowance; the other months are calculated
        // without it.
        in.holidayPaid = first.month() == 5;
        // Each run is made as POSTED. A test that needs a reversed month changes the status in the
        // returned list itself.
        runs.push_back(pd::calculate(employees, first, "POSTED", in, nextId));
    }
    return runs;
}
// A payslip adds up: its gross is the sum of its parts, its net the gross
// less tax plus the travel paid on top.
bool slipAddsUp(const Json& slip) {
    // For example, wage 100000, sick 5000 and holiday 0 need a gross of 105000; with tax 20000 and
    // travel 2100 the net must be 87100. Travel is left out of the gross, so adding it there would
    // break both sums.
    return centsIn(slip, "gross_cents") ==
               centsIn(slip, "wage_cents") + centsIn(slip, "sick_cents") + centsIn(slip, "holiday_cents") &&
           centsIn(slip, "net_cents") ==
               centsIn(slip, "gross_cents") - centsIn(slip, "tax_cents") + centsIn(slip, "travel_cents");
}
// Keeps one entry per employee, in the same order; an employee without a name gives an empty
// entry.
QStringList namesOf(const Json& employees) {
    QStringList names;
    for (const Json& e : employees)
        names << QString::fromStdString(e.value("full_name", std::string()));
    return names;
}
} // namespace

class PayrollStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn standIn;

    // Runs the request to its end and returns the reply, with organization 101 put in front of the
    // path. A refusal leaves as an ApiError, which failure() depends on.
    Json call(const QString& path, const QString& method = QStringLiteral("GET"),
              std::optional<Json> body = {}) {
        return testing::runTask(
            standIn.api->request(QStringLiteral("/organizations/101") + path, method, body));
    }
    // Returns the code of the refusal, or an empty string when the service accepts the request.
    // Comparing the result with a code therefore also fails when nothing was refused. Exceptions
    // of another type pass through.
    QString failure(const QString& path, const QString& method, std::optional<Json> body = {}) {
        try {
            call(path, method, body);
        } catch (const kwantel::ApiError& e) {
            return e.code();
        }
        return {};
    }

  private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row. When the start
    // fails, the test itself is not run and the message holds the text from start().
    void init() {
        QString error;
        QVERIFY2(standIn.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                               QStringLiteral("http://127.0.0.1:8787"), &error),
                 qPrintable(error));
    }
    // Runs after a failed check too, because a failing QVERIFY just returns from the test
    // function. The next init() can then start again.
    void cleanup() { standIn.stop(); }

    void theDemoHasEveryState() {
        const Json employees = call("/staff/employees");
        QStringList statuses;
        for (const Json& e : employees)
            statuses << QString::fromStdString(e.value("status", std::string()));
        // Each state has to occur at least once; how many employees have it is left open.
        QVERIFY(statuses.contains("DRAFT") && statuses.contains("ENDED") && statuses.contains("ACTIVE"));
        QStringList runStates;
        for (const Json& r : call("/payroll/runs"))
            runStates << QString::fromStdString(r.value("status", std::string()));
        QVERIFY(runStates.contains("DRAFT") && runStates.contains("POSTED") &&
                runStates.contains("REVERSED"));
        QVERIFY(call("/staff/hour-submissions").value("pending", 0) > 0);
        const Json cao = call("/payroll/cao");
        QCOMPARE(cao.value("id", std::string()), "BAKKERIJ");
        // The default is the failing value, so a reply without the key does not pass.
        // settingsAndAgreement() expects the opposite and defaults to true for the same reason.
        QVERIFY(cao.value("confirmNeeded", false));
    }

    void aMonthIsCalculatedPostedAndReversed() {
        // A month of the table year that is not posted: the calculated one
        // of the demo, or a later one.
        QString month;
        QStringList posted;
        // Only posted months are ruled out. A month whose run is a draft or was reversed may still
        // be chosen, so calculating such a month again has to work.
        for (const Json& r : call("/payroll/runs"))
            if (r.value("status", std::string()) == "POSTED")
                posted << QString::fromStdString(r.at("totals").value("month", std::string()));
        // Takes the first free month: with 2026-01 to 2026-03 posted, m = 4 is padded to "04" and
        // gives "2026-04". The loop stops as soon as a month is found.
        for (int m = 1; m <= 12 && month.isEmpty(); ++m) {
            const QString candidate = QStringLiteral("2026-%1").arg(m, 2, 10, QLatin1Char('0'));
            if (!posted.contains(candidate))
                month = candidate;
        }
        if (month.isEmpty())
            QSKIP("every month of the table year is posted");
        const Json created = call("/payroll/runs", "POST", Json{{"month", month.toStdString()}});
        const QString id = QString::fromStdString(created.value("id", std::string()));
        QVERIFY(!id.isEmpty());
        // The reply to the calculation is used just for its id; status and slips are read back
        // from the run's own page.
        Json run = call("/payroll/runs/" + id);
        QCOMPARE(run.value("status", std::string()), "DRAFT");
        QVERIFY(!run.at("slips").empty());
        // The payslip is fetched while the run is still a draft, so a PDF must exist before
        // posting. The download does not go through call(), which is why its path spells out the
        // organization.
        const QString slip = QString::fromStdString(run.at("slips")[0].value("id", std::string()));
        const kwantel::Api::PrivateFile pdf = testing::runTask(
            standIn.api->downloadPrivate("/organizations/101/payroll/slips/" + slip + "/pdf", "slip.pdf"));
        // A PDF begins with these four characters, so this looks at the content and not at the
        // file name.
        QVERIFY(kwantel::files::head(pdf.path).startsWith("%PDF"));
        // Has to come before posting: the same request succeeds further down, once the run is
        // posted.
        QCOMPARE(failure("/payroll/runs/" + id + "/filing", "GET"), QStringLiteral("NOT_POSTED"));
        call("/payroll/runs/" + id + "/post", "POST");
        QCOMPARE(call("/payroll/runs/" + id).value("status", std::string()), "POSTED");
        // While a month is posted, calculating it again is refused; it would have to be reversed
        // first.
        QCOMPARE(failure("/payroll/runs", "POST", Json{{"month", month.toStdString()}}),
                 QStringLiteral("MONTH_POSTED"));
        const Json filing = call("/payroll/runs/" + id + "/filing");
        QCOMPARE(filing.value("month", std::string()), month.toStdString());
        QVERIFY(filing.at("totals").value("toPay", 0) > 0);
        // An empty reason is refused and must leave the run posted, or the reversal that follows
        // could not go through.
        QCOMPARE(failure("/payroll/runs/" + id + "/reverse", "POST", Json{{"reason", ""}}),
                 QStringLiteral("REASON_REQUIRED"));
        call("/payroll/runs/" + id + "/reverse", "POST", Json{{"reason", "Wrong hours"}});
        QCOMPARE(call("/payroll/runs/" + id).value("status", std::string()), "REVERSED");
    }

    // The figures of a month are its slips' sums, and a slip's net holds
    // its travel allowance; nobody is paid for a month before starting or
    // after leaving, or before being hired.
    void aMonthIsTheSumOfItsSlips_data() {
        // The day decides which months have been calculated. On 10 January 2027 the current month
        // starts on 2027-01-01, so the runs checked there must all belong to an earlier year.
        QTest::addColumn<QDate>("today");
        QTest::newRow("late in the year") << QDate(2026, 11, 20);
        QTest::newRow("in January") << QDate(2027, 1, 10);
        QTest::newRow("early in the year") << QDate(2026, 3, 2);
    }
    void aMonthIsTheSumOfItsSlips() {
        QFETCH(QDate, today);
        // Made without the service, so that the day can be chosen by the data row.
        const Json employees = pd::employees(101, today);
        const Json runs = demoRuns(employees, today);
        QVERIFY(!runs.empty());
        for (const Json& run : runs) {
            const Json& totals = run.at("totals");
            // The month is text such as "2026-10"; adding "-01" makes it the ISO date of its first
            // day.
            const QDate first = QDate::fromString(
                QString::fromStdString(totals.at("month").get<std::string>()) + "-01", Qt::ISODate);
            // A month still running may not be calculated: with today at 2026-11-20, the latest
            // first day allowed is 2026-10-01.
            QVERIFY(first < QDate(today.year(), today.month(), 1));
            std::int64_t gross = 0, net = 0, travel = 0, tax = 0, holiday = 0;
            for (const Json& slip : run.at("slips")) {
                QVERIFY2(slipAddsUp(slip), slip.dump().c_str());
                gross += centsIn(slip, "gross_cents");
                net += centsIn(slip, "net_cents");
                travel += centsIn(slip, "travel_cents");
                tax += centsIn(slip, "tax_cents");
                holiday += centsIn(slip, "holiday_cents");
                // Points into the employee list, which outlives the loop. It stays null when the
                // slip names nobody on the list, so it is checked before it is used.
                const Json* who = nullptr;
                for (const Json& e : employees)
                    if (e.at("id") == slip.at("employee_id"))
                        who = &e;
                QVERIFY(who);
                QVERIFY(who->value("status", std::string()) != "DRAFT");
                // Asks about the whole month, from its first to its last day, so someone who
                // worked just part of it may have a slip.
                QVERIFY(pd::employedIn(*who, first, QDate(first.year(), first.month(), first.daysInMonth())));
            }
            // The totals name their amounts differently from the slips: wageTax is the sum of
            // tax_cents and holidayPaid that of holiday_cents.
            QCOMPARE(centsIn(totals, "gross"), gross);
            QCOMPARE(centsIn(totals, "net"), net);
            QCOMPARE(centsIn(totals, "travel"), travel);
            QCOMPARE(centsIn(totals, "wageTax"), tax);
            QCOMPARE(centsIn(totals, "holidayPaid"), holiday);
        }
        // Someone who left is in the months before leaving only.
        QVERIFY(!pd::employedIn(employees[3], QDate(today.year(), today.month(), 1), today));
    }

    // An employee's page lists exactly its slips of the months' pages: the
    // same hours and amounts; a month replaced since is not listed.
    void theEmployeePageShowsTheMonthsSlips() {
        const QDate today(2026, 11, 20);
        const Json employees = pd::employees(101, today);
        Json runs = demoRuns(employees, today);
        // Has to be done before the employee slips are asked for, since they are drawn from this
        // list. It gives the test a run whose slips must be left out.
        runs[0]["status"] = "REVERSED";
        for (const Json& e : employees) {
            const std::string id = e.at("id").get<std::string>();
            const Json slips = pd::employeeSlips(runs, id);
            // Counted from the months' side, apart from employeeSlips(). Each slip counted must be
            // found in the list, and the equal size at the end then leaves no room for an extra
            // one.
            size_t expected = 0;
            for (const Json& run : runs)
                for (const Json& slip : run.at("slips"))
                    if (slip.at("employee_id") == e.at("id") &&
                        run.value("status", std::string()) != "REVERSED") {
                        ++expected;
                        bool found = false;
                        for (const Json& listed : slips)
                            if (listed.at("id") == slip.at("id")) {
                                found = true;
                                // A slip of a run does not carry the month compared here; that
                                // comes from the run's totals.
                                QCOMPARE(listed.at("month"), run.at("totals").at("month"));
                                QCOMPARE(listed.at("gross_cents"), slip.at("gross_cents"));
                                QCOMPARE(listed.at("net_cents"), slip.at("net_cents"));
                                // Hours are minutes divided by 60: 5130 minutes are 85.5 hours,
                                // and times 60 gives 5130 again. QCOMPARE allows doubles a tiny
                                // relative difference, so 100 minutes, which have no exact value
                                // in hours, pass too.
                                QCOMPARE(listed.at("hours").get<double>() * 60.0,
                                         double(centsIn(slip, "minutes")));
                                // The snapshot holds the hours as text with two decimals and a
                                // point, so 85.5 must read "85.50".
                                QCOMPARE(QString::fromStdString(
                                             slip.at("snapshot").at("hours").get<std::string>()),
                                         QString::number(listed.at("hours").get<double>(), 'f', 2));
                            }
                        QVERIFY(found);
                    }
            QCOMPARE(slips.size(), expected);
        }
        // Newest first.
        const Json lotte = pd::employeeSlips(runs, "e-1");
        // Months written as year and month sort as text in the order of time: "2026-10" is greater
        // than "2026-02". The strict comparison also demands slips from at least two different
        // months.
        QVERIFY(lotte.front().at("month").get<std::string>() > lotte.back().at("month").get<std::string>());
    }

    // What happened to the employees happened before today, and names only
    // them: the day worked on a public holiday, the sick case, the hours
    // they submitted, the wage questions.
    void careHoursAndQuestionsNameTheEmployees() {
        // The days are chosen for their edges: the middle of a month, the first of a month and New
        // Year's Day, when anything dated before today falls in an earlier month or even an
        // earlier year.
        for (const QDate& today : {QDate(2026, 11, 20), QDate(2026, 12, 1), QDate(2027, 1, 1)}) {
            const Json employees = pd::employees(101, today);
            const QStringList names = namesOf(employees);
            // Json values can be ordered, so the ids are kept and looked up as they are, without
            // turning them into text.
            std::set<Json> ids;
            for (const Json& e : employees)
                ids.insert(e.at("id"));
            for (const Json& row : pd::holidayWork(employees, today)) {
                // Strictly before today: a holiday that falls on the day itself does not count as
                // worked yet.
                QVERIFY(QDate::fromString(QString::fromStdString(row.at("holiday_date").get<std::string>()),
                                          Qt::ISODate) < today);
                QVERIFY(ids.count(row.at("employee_id")));
                // The field may hold no date, in which case there is nothing to compare. ISO dates
                // compare as text in the order of time.
                if (row.at("given_on").is_string())
                    QVERIFY(QString::fromStdString(row.at("given_on").get<std::string>()) <
                            today.toString(Qt::ISODate));
            }
            for (const Json& c : pd::sickCases(employees, today)) {
                QVERIFY(ids.count(c.at("employee_id")));
                // Unlike the holiday work above, a sick case may start today.
                QVERIFY(QString::fromStdString(c.at("starts_on").get<std::string>()) <=
                        today.toString(Qt::ISODate));
            }
            const pd::Submissions submitted = pd::hourSubmissions(employees, today);
            // The exact number is part of the check, so adding or removing a submission in the
            // demo data means changing it here.
            QCOMPARE(submitted.list.size(), size_t(4));
            for (const Json& s : submitted.list) {
                QVERIFY(names.contains(QString::fromStdString(s.at("full_name").get<std::string>())));
                QVERIFY(QString::fromStdString(s.at("from_date").get<std::string>()) <=
                        today.toString(Qt::ISODate));
            }
            // Questions carry different facts. Each kind is checked where it is present, and a
            // missing list counts as empty, so a question that names nobody passes.
            for (const Json& q : pd::wageQuestions(employees)) {
                const Json& facts = q.at("facts");
                if (facts.contains("name"))
                    QVERIFY2(names.contains(QString::fromStdString(facts.at("name").get<std::string>())),
                             q.at("key").get<std::string>().c_str());
                if (facts.contains("employeeId"))
                    QVERIFY(ids.count(facts.at("employeeId")));
                for (const Json& line : facts.value("lines", Json::array()))
                    QVERIFY(names.contains(QString::fromStdString(line.at("name").get<std::string>())));
                // Gathered before the rows are read, because a row without an employee id may name
                // just these people.
                QStringList newPeople;
                for (const Json& p : facts.value("newPeople", Json::array()))
                    newPeople << QString::fromStdString(p.get<std::string>());
                for (const Json& month : facts.value("months", Json::array()))
                    for (const Json& row : month.at("rows")) {
                        const QString name = QString::fromStdString(row.at("name").get<std::string>());
                        // A row with an id must match an employee by id and by name. One without
                        // an id must be among the new people; a name known to neither fails.
                        if (row.contains("employeeId")) {
                            QVERIFY(ids.count(row.at("employeeId")));
                            QVERIFY(names.contains(name));
                        } else {
                            QVERIFY(newPeople.contains(name));
                        }
                    }
            }
        }
    }

    // Through the service: the employee page's payslips are the months'
    // slips, an employee hired today has none, a new sick case never takes
    // another's id, and a net amount is read the Dutch way.
    void theServiceTellsOneStory() {
        const Json mine = call("/payroll/employees/e-1/slips");
        const Json runs = call("/payroll/runs");
        // Without this the loop below would prove nothing when the employee has no slips.
        QVERIFY(!mine.empty());
        for (const Json& slip : mine) {
            bool inItsMonth = false;
            for (const Json& listed : runs) {
                // A month can have a reversed run beside its replacement. The reversed one is
                // passed over, so a slip found only there does not count as shown in its month.
                if (listed.at("totals").at("month") != slip.at("month") ||
                    listed.value("status", "") == "REVERSED")
                    continue;
                // The list of runs is used for month and status; the slips are read from each
                // run's own page.
                const Json run = call("/payroll/runs/" + QString::fromStdString(listed.at("id")));
                for (const Json& s : run.at("slips"))
                    inItsMonth = inItsMonth ||
                                 (s.at("id") == slip.at("id") && s.at("net_cents") == slip.at("net_cents"));
            }
            QVERIFY(inItsMonth);
        }
        // Starts today, so no finished month can hold a slip. The weekly 1200 minutes are 20
        // hours, and the wage is sent as text in euros.
        const Json hired = call("/staff/employees", "POST",
                                Json{{"fullName", "Noa Smit"},
                                     {"birthDate", "2001-02-03"},
                                     {"startOn", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                     {"employmentType", "PART_TIME"},
                                     {"weeklyMinutes", 1200},
                                     {"hourlyWage", "15.00"}});
        const QString id = QString::fromStdString(hired.at("id").get<std::string>());
        call("/staff/employees/" + id + "/hire", "POST");
        // An id already in use would show here as another employee's payslips.
        QVERIFY(call("/payroll/employees/" + id + "/slips").empty());
        // Collected before the new case is made; afterwards the list could contain the new id and
        // the check would fail.
        std::set<std::string> cases;
        for (const Json& c : call("/payroll/sick-cases"))
            cases.insert(c.at("id").get<std::string>());
        const Json sick = call("/payroll/sick-cases", "POST",
                               Json{{"employeeId", "e-1"},
                                    {"startsOn", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                                    {"cause", "ILLNESS"}});
        QVERIFY(!cases.count(sick.at("id").get<std::string>()));
        // The point groups thousands and the comma starts the cents, so the amount sent is 123456
        // cents.
        const Json net = call("/payroll/net-to-hours", "POST",
                              Json{{"employeeId", "e-1"}, {"month", "2026-11"}, {"net", "1.234,56"}});
        // The net reached may differ from the net asked for, and the difference tells by how much.
        // A net of 123500 with a difference of 44 leads back to 123456.
        QCOMPARE(net.value("netCents", 0) - net.value("differenceCents", 0), 123456);
    }

    // What a sick hour pays (70% of the wage, not below the statutory
    // minimum for the age in the first year, never above the wage) and the
    // transition payment (a third of a month's wage per year, pro rata).
    void sickPayAndTransitionPayment_data() {
        // Amounts are in cents per hour, and an empty birth date means none is on file.
        QTest::addColumn<qint64>("wage");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<qint64>("sickHour");
        // 70% of 1550 is 1085, below the minimum of 1440, so 1440 is paid.
        QTest::newRow("near the minimum: the minimum") << qint64(1550) << "" << qint64(1440);
        QTest::newRow("well paid: 70%") << qint64(3000) << "1980-01-01" << qint64(2100);
        // Born on 2007-06-01, so 19 on the day tested. 70% of 1000 is 700, and that age's minimum
        // lifts it to 864 instead of the adult 1440.
        QTest::newRow("19 years old: that age's minimum") << qint64(1000) << "2007-06-01" << qint64(864);
        // 70% of 1400 is 980 and the minimum would lift it to 1440, but the wage itself is the
        // ceiling.
        QTest::newRow("below the minimum: never above the wage") << qint64(1400) << "" << qint64(1400);
    }
    void sickPayAndTransitionPayment() {
        QFETCH(qint64, wage);
        QFETCH(QString, birth);
        QFETCH(qint64, sickHour);
        Json e{{"hourly_wage_cents", wage}, {"weekly_minutes", 24 * 60}};
        // The key is left out altogether when there is no birth date, and the adult minimum then
        // applies.
        if (!birth.isEmpty())
            e["birth_date"] = birth.toStdString();
        QCOMPARE(qint64(pd::sickHourCents(e, QDate(2026, 12, 1))), sickHour);
        const QDate start(2026, 12, 1);
        // No days worked gives nothing, and an end before the start gives 0 too instead of a
        // negative amount.
        QCOMPARE(pd::transitionPaymentCents(e, start, start), std::int64_t(0));
        QCOMPARE(pd::transitionPaymentCents(e, start, start.addDays(-3)), std::int64_t(0));
        // 24 hours a week over 52 weeks, spread over 12 months: a wage of 1550 gives 161200. The
        // multiplications come first so that the whole-number division loses as little as
        // possible.
        const std::int64_t monthly = wage * 24 * 52 / 12;
        QCOMPARE(pd::transitionPaymentCents(e, start, start.addDays(365)), monthly / 3);
        // 73 days are a fifth of 365. From 161200 that gives 32240, and a third of it 10746 with
        // the fraction dropped. The expected value divides in this order, so another order could
        // differ by a cent.
        QCOMPARE(pd::transitionPaymentCents(e, start, start.addDays(73)), monthly * 73 / 365 / 3);
    }

    // Nobody of the demo earns less than the statutory minimum for the age
    // (the adult one where no birth date is on file).
    void nobodyEarnsBelowTheMinimum() {
        const QDate today = QDate::currentDate();
        for (const Json& e : pd::employees(101, today)) {
            const Json& born = e.at("birth_date");
            const QDate birth =
                born.is_string()
                    ? QDate::fromString(QString::fromStdString(born.get<std::string>()), Qt::ISODate)
                    : QDate();
            // Stays at this value when no birth date is on file, which selects the adult minimum.
            int age = 21;
            // Age changes on the first of the birth month, not on the birthday: someone born on 15
            // June 2007 counts as 19 from 1 June 2026.
            if (birth.isValid())
                age = today.year() - birth.year() - (QDate(today.year(), birth.month(), 1) > today ? 1 : 0);
            QVERIFY2(centsIn(e, "hourly_wage_cents") >= pd::statutoryMinimumCents(age), e.dump().c_str());
        }
    }

    // Every payslip of every month adds up, and a month that holds sick days
    // pays them as sick pay, not as a full wage.
    void payslipsAddUp() {
        const QDate today = QDate::currentDate();
        const QDate yesterday = today.addDays(-1);
        if (yesterday.year() != 2026)
            QSKIP("the stand-in calculates the months of 2026 only");
        // Follows yesterday, since the demo's sick case began then. On 1 June the month is
        // therefore May.
        const std::string month = yesterday.toString(QStringLiteral("yyyy-MM")).toStdString();
        // A month already posted is left alone, because the service refuses to calculate it again.
        bool posted = false;
        for (const Json& listed : call("/payroll/runs"))
            posted = posted || (listed.at("totals").value("month", std::string()) == month &&
                                listed.value("status", std::string()) == "POSTED");
        if (!posted)
            call("/payroll/runs", "POST", Json{{"month", month}});
        // Read again, so that the run just calculated is among those checked.
        for (const Json& listed : call("/payroll/runs")) {
            const Json run = call("/payroll/runs/" + QString::fromStdString(listed.at("id")));
            for (const Json& slip : run.at("slips")) {
                QVERIFY2(slipAddsUp(slip), slip.dump().c_str());
                // Given that the slip adds up, this says that the tax is not negative.
                QVERIFY(centsIn(slip, "net_cents") <=
                        centsIn(slip, "gross_cents") + centsIn(slip, "travel_cents"));
            }
        }
        // The sick employee of the demo (sick since yesterday) in the month
        // calculated last.
        const Json runs = call("/payroll/runs");
        const Json sick = call("/payroll/sick-cases");
        QVERIFY(!sick.empty());
        const Json sickId = sick[0].at("employee_id");
        // Counts Mondays to Fridays from yesterday to the end of the month. If yesterday was
        // Saturday 30 May, just the 30th and 31st are left and the count is 0.
        int workingDays = 0;
        for (QDate d = yesterday; d.month() == yesterday.month(); d = d.addDays(1))
            workingDays += d.dayOfWeek() <= 5;
        // With no working day left there are no sick hours to look for, and a month posted earlier
        // was not calculated by this test.
        if (posted || workingDays == 0)
            return;
        // Takes the last run in the list for the one just calculated; the next check makes sure
        // that its month is the right one.
        const Json run = call("/payroll/runs/" + QString::fromStdString(runs.back().at("id")));
        QCOMPARE(run.at("totals").value("month", std::string()), month);
        Json employee;
        for (const Json& e : call("/staff/employees"))
            if (e.at("id") == sickId)
                employee = e;
        for (const Json& slip : run.at("slips")) {
            if (slip.at("employee_id") != sickId)
                continue;
            const std::int64_t sickMinutes = centsIn(slip, "sick_minutes");
            QVERIFY(sickMinutes > 0);
            const std::int64_t rate =
                pd::sickHourCents(employee, QDate(yesterday.year(), yesterday.month(), 1));
            // Shows that sick hours are not paid as a full wage. It holds as long as the demo's
            // sick employee earns more than the minimum; at or below it, the sick rate equals the
            // wage.
            QVERIFY(rate < centsIn(employee, "hourly_wage_cents"));
            // Multiplied before dividing, as a part of an hour would otherwise be lost: 480
            // minutes at 1440 cents give 11520.
            QCOMPARE(centsIn(slip, "sick_cents"), rate * sickMinutes / 60);
            // The slip's minutes include the sick ones, so the wage covers the rest: of 6000
            // minutes with 480 sick, 5520 are paid at the full rate.
            QCOMPARE(centsIn(slip, "wage_cents"),
                     centsIn(employee, "hourly_wage_cents") * (centsIn(slip, "minutes") - sickMinutes) / 60);
            // The one slip wanted has been checked; falling out of the loop means that it was not
            // there.
            return;
        }
        QFAIL("the sick employee has no payslip");
    }

    // Every posted month is in the books: wages, premiums and travel as costs
    // of its last day, the net wages and the taxes as debts until the bank
    // pays them; a replaced month's journal stays, reversed. Home's profit and
    // what it says is owed count them, and posting a month books it.
    void payrollIsInTheBooks() {
        const QDate today = QDate::currentDate();
        // The journals, the trial balance and the bank lines share this period, from 1 January to
        // today. Their amounts can be compared only because of that.
        const QString year =
            QStringLiteral("?from=%1-01-01&to=%2").arg(today.year()).arg(today.toString(Qt::ISODate));
        // The journals are copied out of the reply here. Looping straight over a part of the
        // temporary reply could leave the loop reading destroyed data.
        const Json journals = call("/books/journals" + year).at("journals");
        // Grouped by memo, with a list for each, because a month that was replaced can have more
        // than one journal.
        std::map<std::string, std::vector<Json>> payrollJournals;
        for (const Json& j : journals)
            if (j.value("source", std::string()) == "PAYROLL_MONTH")
                payrollJournals[j.value("memo", std::string())].push_back(j);
        std::int64_t postedGross = 0;
        Json draft;
        for (const Json& listed : call("/payroll/runs")) {
            const Json& t = listed.at("totals");
            const std::string memo = "Loonjournaal " + t.value("month", std::string());
            const std::string status = listed.value("status", std::string());
            // A draft has no journal to look for. It is kept for the end of the test, where it is
            // posted.
            if (status == "DRAFT") {
                draft = listed;
                continue;
            }
            bool found = false;
            // An unknown memo gives an empty list here, so a month without a journal ends in the
            // check below, with the memo as its message.
            for (const Json& j : payrollJournals[memo]) {
                if (j.value("status", std::string()) != (status == "POSTED" ? "POSTED" : "REVERSED"))
                    continue;
                std::int64_t wages = 0, net = 0;
                // The gross wages must stand as debit on 4000 and the net wages as credit on 1410.
                // One journal that matches both is enough.
                for (const Json& line : j.at("lines")) {
                    if (line.value("code", std::string()) == "4000")
                        wages += centsIn(line, "debitCents");
                    if (line.value("code", std::string()) == "1410")
                        net += centsIn(line, "creditCents");
                }
                found = found || (wages == centsIn(t, "gross") && net == centsIn(t, "net"));
            }
            QVERIFY2(found, memo.c_str());
            // Reversed months are left out, and the debit total of account 4000 must agree without
            // them.
            if (status == "POSTED")
                postedGross += centsIn(t, "gross");
        }
        QVERIFY(postedGross > 0);
        // Gives an account's debit total and its closing balance, read anew at each call. An
        // account that is missing gives -1 for both, which cannot pass for an amount of 0.
        const auto closing = [this, &year](const char* code) {
            const Json balance = call("/books/trial-balance" + year);
            for (const Json& a : balance.at("accounts"))
                if (a.value("code", std::string()) == code)
                    return std::pair(centsIn(a, "debitCents"), centsIn(a, "closingCents"));
            return std::pair(std::int64_t(-1), std::int64_t(-1));
        };
        QCOMPARE(closing("4000").first, postedGross);
        // The net wages went out of the bank, one line per employee.
        std::int64_t salaries = 0;
        // Money leaving the bank is negative, so it is subtracted to give a positive total. That
        // total must equal the debit side of 1410, where the payments settle the debt.
        for (const Json& line : call("/books/bank-lines" + year))
            if (QString::fromStdString(line.value("description", std::string())).startsWith("Salaris "))
                salaries -= centsIn(line, "amount_cents");
        QCOMPARE(salaries, closing("1410").first);
        // Home counts the wages and the payroll taxes still to pay as owed.
        const auto owed = [this](const char* key) {
            const Json overview = call("/owner-overview");
            for (const Json& g : overview.at("dueGroups"))
                if (g.value("key", std::string()) == key)
                    return centsIn(g, "cents");
            // No such group on the page means that nothing is owed under it.
            return std::int64_t(0);
        };
        // A debt closes as a negative balance, so the sign is turned: a closing of -250000 is
        // 250000 owed.
        QCOMPARE(owed("PAYROLL_TAX"), -closing("1400").second);
        QCOMPARE(owed("WAGES"), -closing("1410").second);
        // Taken before the draft is posted; the comparisons below measure what posting changes.
        Json before = call("/owner-overview");
        QCOMPARE(centsIn(before, "knownDueCents"),
                 owed("VAT") + owed("WAGES") + owed("PAYROLL_TAX") + owed("OPERATING_BILLS"));

        // Posting the calculated month books it.
        QVERIFY(draft.is_object());
        const Json& t = draft.at("totals");
        // These premiums come on top of the gross wages as a cost of the employer, which is why
        // profit falls by them as well.
        const std::int64_t premiums =
            centsIn(t, "awf") + centsIn(t, "aof") + centsIn(t, "whk") + centsIn(t, "wko") + centsIn(t, "zvw");
        call("/payroll/runs/" + QString::fromStdString(draft.at("id")) + "/post", "POST");
        const Json after = call("/owner-overview");
        // The wage tax is not subtracted separately, as it is already inside the gross. With gross
        // 100000, premiums 18000 and travel 2000 the profit falls by 120000.
        QCOMPARE(centsIn(after, "preTaxProfitYearCents"), centsIn(before, "preTaxProfitYearCents") -
                                                              centsIn(t, "gross") - premiums -
                                                              centsIn(t, "travel"));
        // What is paid leaves the bank, what is not yet paid is owed.
        QCOMPARE((centsIn(after, "bankCents") - centsIn(after, "knownDueCents")) -
                     (centsIn(before, "bankCents") - centsIn(before, "knownDueCents")),
                 -(centsIn(t, "net") + centsIn(t, "wageTax") + premiums));
    }

    // Answers change what they answer: the employee's details go on the
    // employee (its page, the payroll return and My books' requests follow),
    // the opening balance opens the books, and how the holiday allowance is
    // paid is not asked while the payroll settings say it.
    void answersAreStored() {
        // Asks the service anew each time, so it shows the effect of the latest answer. Null means
        // that the question is no longer asked.
        const auto details = [this]() -> Json {
            for (const Json& q : call("/questions"))
                if (q.value("kind", std::string()) == "EMPLOYEE_DETAILS")
                    return q;
            return nullptr;
        };
        for (const Json& q : call("/questions"))
            QVERIFY(q.value("kind", std::string()) != "HOLIDAY_PAYOUT");
        QCOMPARE(call("/payroll/settings").value("holiday_payout", std::string()), "YEARLY");
        // Kept as a copy, because its key is needed for both answers and the question is gone
        // after the second.
        const Json question = details();
        QVERIFY(question.is_object());
        const std::string id = question.at("facts").at("employeeId").get<std::string>();
        const auto employee = [this, &id]() -> Json {
            for (const Json& e : call("/staff/employees"))
                if (e.value("id", std::string()) == id)
                    return e;
            return nullptr;
        };
        // A missing field would read as true and fail here; after the answer the default is the
        // other way round.
        QVERIFY(!employee().value("has_bsn", true));
        QCOMPARE(call("/autopilot/status").at("requests").at("staff").size(), size_t(1));

        // Part of it: the question asks for the rest.
        call("/questions/answer", "POST",
             Json{{"key", question.at("key")}, {"option", "SAVE"}, {"bsn", "111222333"}});
        QVERIFY(employee().value("has_bsn", false));
        // The number just given is no longer missing. Arrays compare in order, so the birth date
        // has to come before the address.
        QCOMPARE(details().at("facts").at("missing"), Json::array({"BIRTH_DATE", "ADDRESS"}));
        call("/questions/answer", "POST",
             Json{{"key", question.at("key")},
                  {"option", "SAVE"},
                  {"birthDate", "1999-04-02"},
                  {"homeAddress", "Voorstraat 8, 3512 AK Utrecht"}});
        // With nothing left to ask the question disappears, and the request to staff goes with it
        // further down.
        QVERIFY(details().is_null());
        QCOMPARE(employee().value("birth_date", std::string()), "1999-04-02");
        QCOMPARE(employee().value("home_address", std::string()), "Voorstraat 8, 3512 AK Utrecht");
        QVERIFY(call("/autopilot/status").at("requests").at("staff").empty());
        // The payroll return names the BSN now on file.
        for (const Json& listed : call("/payroll/runs")) {
            if (listed.value("status", std::string()) != "POSTED")
                continue;
            const Json filing = call("/payroll/runs/" + QString::fromStdString(listed.at("id")) + "/filing");
            for (const Json& line : filing.at("employees"))
                QVERIFY2(line.contains("bsn"), line.dump().c_str());
            // One posted month is enough to show that the return uses the details now on file.
            break;
        }

        // The opening bank balance opens the books.
        call("/questions/answer", "POST",
             Json{{"key", "opening-bank"}, {"option", "AMOUNT"}, {"amount", "31.250,00"}});
        // The period is a single day, so the opening journal must be dated exactly then.
        const Json opening = call("/books/journals?from=2025-01-01&to=2025-01-01").at("journals");
        bool found = false;
        // The amount sent, "31.250,00", is 3125000 cents and must stand as debit on the bank
        // account, 1100.
        for (const Json& j : opening)
            if (j.value("source", std::string()) == "OPENING")
                for (const Json& line : j.at("lines"))
                    found = found || (line.value("code", std::string()) == "1100" &&
                                      centsIn(line, "debitCents") == 3125000);
        QVERIFY(found);
    }

    // Every demo business's bank stays in credit, every day of its books,
    // the large coffee bar too.
    void theBankStaysInCredit() {
        for (const std::int64_t org : {101, 102, 103, 104, 106}) {
            const localservice::books::Books b = localservice::books::booksOf(*standIn.state, org);
            const Json bank =
                localservice::books::accountLines(b, "1100", localservice::books::firstDay(), b.today);
            // Also guards the next step, which reads the first line.
            QVERIFY(!bank.at("lines").empty());
            // Begins with a real balance. Beginning with 0 would keep the lowest at 0 or less, and
            // the check for more than 0 would fail for every business.
            std::int64_t lowest = centsIn(bank.at("lines")[0], "balanceCents");
            for (const Json& line : bank.at("lines"))
                lowest = std::min(lowest, centsIn(line, "balanceCents"));
            QVERIFY2(lowest > 0, qPrintable(QStringLiteral("%1: %2").arg(org).arg(lowest)));
        }
    }

    void settingsAndAgreement() {
        // Refused for its wage tax number. The values sent with it differ from those of the next
        // request, so the stored ones show which request counted.
        QCOMPARE(failure("/payroll/settings", "PUT",
                         Json{{"wageTaxNumber", "12"},
                              {"whkBp", 177},
                              {"holidayPayoutMonth", 5},
                              {"travelRateCents", 23}}),
                 QStringLiteral("INVALID_WAGE_TAX_NUMBER"));
        call("/payroll/settings", "PUT",
             Json{{"wageTaxNumber", "123456789L02"},
                  {"whkBp", 35},
                  {"holidayPayout", "MONTHLY"},
                  {"holidayPayoutMonth", 6},
                  {"travelRateCents", 19},
                  {"employerSize", "LARGE"}});
        const Json stored = call("/payroll/settings");
        // Settings are sent as whkBp and read back as whk_bp. The value must be the 35 of the
        // accepted request, not the refused 177.
        QCOMPARE(stored.value("whk_bp", 0), 35);
        QCOMPARE(stored.value("employer_size", std::string()), "LARGE");
        // Choosing an agreement is what confirms it: the demo starts out with confirmation still
        // needed.
        call("/payroll/cao", "POST", Json{{"cao", "LEVENSMIDDELEN"}, {"variant", "KAAS"}});
        const Json cao = call("/payroll/cao");
        QCOMPARE(cao.value("variant", std::string()), "KAAS");
        QVERIFY(!cao.value("confirmNeeded", true));
        // The jobs follow the variant in the query, not the KAAS just stored.
        const Json jobs = call("/payroll/cao/jobs?cao=LEVENSMIDDELEN&variant=SLAGER");
        QCOMPARE(jobs.value("variant", std::string()), "SLAGER");
        QCOMPARE(jobs.at("jobs").size(), size_t(2));
    }
};
// The class uses Q_OBJECT inside a .cpp, so the code moc generates for it has to be included after
// the class, as the last line does; without it the program would not link.
KWANTEL_TEST(PayrollStandInTest)

#include "test_payroll_standin.moc"
