// The staff area of the stand-in, and the add-employee wizard, the hours
// entry and the hour approvals on their road against it. With
// KWANTEL_SCREENSHOTS set to a folder, the three are also written there as
// pictures in the three languages, narrow and wide.
#include "core/address_field.h"
#include "core/features.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "staff/employee_simple.h"
#include "staff/hour_approvals.h"
#include "staff/hours_entry.h"
#include "staff/wizard_road.h"
#include "support/fake_platform.h"
#include "support/local_stand_in.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using kwantel::Json;

// Qt Test runs init before and cleanup after each test slot, so a slot works on its own service
// and navigator. The slots rely on starting data being back each time: one approves hs-1 while
// another expects two pending rows, and two of them add Sanne de Wit while one counts exactly one.
// Requests go straight to the service through call and failure, while pages are pushed on the
// navigator and driven through their widgets.
class StaffRoadTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn local;
    // Pages shown here are built on *local.api, so this is made after the service starts and
    // dropped before it stops.
    std::unique_ptr<kwantel::Navigator> nav;
    // What the wizard closed with; it lives as long as the test program,
    // since the page reports into it whenever it goes.
    testing::Pushed wizardClosed;

    // Runs the request to its end before returning, so tests read top to bottom. The path starts
    // with a slash and is relative to organization 101; an ApiError passes through to the caller.
    Json call(const QString& path, const QString& method = QStringLiteral("GET"),
              std::optional<Json> body = {}) {
        return testing::runTask(
            local.api->request(QStringLiteral("/organizations/101") + path, method, body));
    }
    // Gives the error code of a refused request, or an empty string when it succeeded. A success
    // still takes effect on the service and its reply is dropped. Exceptions other than ApiError
    // are not caught.
    QString failure(const QString& path, const QString& method, std::optional<Json> body = {}) {
        try {
            call(path, method, body);
        } catch (const kwantel::ApiError& e) {
            return e.code();
        }
        return {};
    }
  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        QString error;
        QVERIFY2(local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                             QStringLiteral("http://127.0.0.1:8787"), &error, 0),
                 qPrintable(error));
        // The wizard test compares an error text in English, so the language must be set before a
        // page is built.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        nav = std::make_unique<kwantel::Navigator>();
        nav->setBase(new QWidget);
        nav->resize(900, 1000);
        // Navigator has its own show that takes a page and hides the one from QWidget, hence the
        // qualified call.
        nav->QWidget::show();
    }
    void cleanup() {
        // The navigator goes first: its pages refer to the api, and a wizard page may still report
        // into wizardClosed as it goes.
        nav.reset();
        local.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    void minimumByAgeAndJob() {
        // Only birth date and job vary; the other parameters are fixed so that two results can be
        // compared. A reply without minimumCents counts as 0, which makes the strict comparisons
        // below fail rather than pass.
        const auto minimum = [this](const char* birth, const char* job) {
            return call(QStringLiteral(
                            "/payroll/cao/minimum?job=%1&birthDate=%2&skilled=true&on=2026-12-01&start="
                            "2026-12-01&prior=0")
                            .arg(QLatin1String(job), QLatin1String(birth)))
                .value("minimumCents", 0);
        };
        // On 2026-12-01 the first is 17 years old and the second 26.
        QVERIFY(minimum("2009-05-01", "") < minimum("2000-05-01", ""));
        QVERIFY(minimum("2000-05-01", "Kok") > minimum("2000-05-01", ""));
        QCOMPARE(failure("/payroll/cao/minimum?job=&birthDate=x", "GET"),
                 QStringLiteral("INVALID_BIRTH_DATE"));
    }

    void hoursAndTheirApproval() {
        // The day an employee submitted hours for already has hours recorded.
        std::string day;
        // The day is read from submission hs-1 rather than written out, so the test follows the
        // data it runs on.
        const Json submitted = call("/staff/hour-submissions");
        for (const Json& sub : submitted.at("submissions"))
            if (sub.value("id", "") == "hs-1")
                day = sub.value("from_date", "");
        QVERIFY(!day.empty());
        const Json body{{"kind", "DAY"}, {"from", day}, {"to", day}, {"minutes", 450}};
        // Without a replace flag the recorded hours must be refused, not overwritten. This has to
        // come before the replacing call, which changes that day.
        QCOMPARE(failure("/staff/employees/e-1/hours-period", "POST", body),
                 QStringLiteral("HOURS_EXIST:480"));
        Json replace = body;
        replace["replace"] = true;
        QCOMPARE(call("/staff/employees/e-1/hours-period", "POST", replace).value("minutes", 0), 450);
        // Copied from body, so it has no replace flag either. The day does have hours, yet the
        // answer is INVALID_HOURS: the minutes are judged before the clash with existing hours.
        Json zero = body;
        zero["minutes"] = 0;
        QCOMPARE(failure("/staff/employees/e-1/hours-period", "POST", zero), QStringLiteral("INVALID_HOURS"));
        const Json net = call("/payroll/net-to-hours", "POST",
                              Json{{"employeeId", "e-1"}, {"month", "2026-11"}, {"net", "300,00"}});
        QVERIFY(net.value("minutes", 0) > 0);
        // In cents, so 16.50 per hour.
        QCOMPARE(net.value("hourlyCents", 0), 1650);

        const Json before = call("/staff/hour-submissions");
        QCOMPARE(before.value("pending", 0), 2);
        // A rejection without a reason leaves the submission undecided, which is why the approval
        // after it still succeeds.
        QCOMPARE(failure("/staff/hour-submissions/hs-1/decide", "POST", Json{{"decision", "REJECT"}}),
                 QStringLiteral("REASON_REQUIRED"));
        QCOMPARE(call("/staff/hour-submissions/hs-1/decide", "POST", Json{{"decision", "APPROVE"}})
                     .value("employeeNotified", false),
                 true);
        QCOMPARE(failure("/staff/hour-submissions/hs-1/decide", "POST", Json{{"decision", "APPROVE"}}),
                 QStringLiteral("ALREADY_DECIDED"));
        // Four decide calls would be too many to count: only the one approval that went through
        // takes the number from 2 to 1.
        QCOMPARE(call("/staff/hour-submissions").value("pending", 0), 1);
    }

    void wizardRoad() {
        auto* page = new kwantel::SimpleAddEmployeePage(*local.api, QStringLiteral("101"));
        // Cleared before the push, so a closed flag left by an earlier wizard cannot satisfy the
        // wait below.
        wizardClosed = {};
        testing::Pushed* pushed = &wizardClosed;
        testing::pushAndRecord(nav.get(), page, pushed);
        QVERIFY(testing::fillAddEmployeeWizard(
            page, [this](const char* name) { testing::shoot(nav.get(), name); }));
        page->findChild<QPushButton*>("wizardAction")->click();
        // The click only starts the saving; the page closes later, once the event loop has handled
        // the replies.
        WAIT_VERIFY(pushed->closed);
        QCOMPARE(pushed->result, QVariant(true));
        bool found = false;
        for (const Json& e : call("/staff/employees"))
            found = found || e.value("full_name", "") == "Sanne de Wit";
        QVERIFY(found);
        // A missing work_address falls back to null, so absent and null both fail here.
        QVERIFY(!call("/staff/settings").value("work_address", Json()).is_null());
    }

    // A citizen service number is one person's: an employee who has not
    // left holds it alone; one who left may come back as a new employee.
    void aBsnBelongsToOneEmployee() {
        const Json created = call("/staff/employees", "POST",
                                  Json{{"fullName", "Sanne de Wit"},
                                       {"homeAddress", "Oudegracht 5, 3511LX Utrecht"},
                                       {"jobTitle", "Medewerker"},
                                       {"employmentType", "PART_TIME"},
                                       {"termType", "INDEFINITE"},
                                       {"startOn", "2026-12-01"},
                                       {"birthDate", "2000-05-01"},
                                       {"weeklyMinutes", 1200},
                                       {"wageMode", "STATUTORY_MINIMUM"}});
        const QString tax =
            QStringLiteral("/payroll/employees/") + QString::fromStdString(created.value("id", ""));
        const auto taxData = [](const char* bsn) {
            return Json{{"bsn", bsn}, {"applyTaxCredit", true}, {"taxCreditFormOn", "2026-12-01"}};
        };
        // Lotte Bakker is employed with this number; A. de Vries has left.
        QCOMPARE(failure(tax, "PUT", taxData("123456782")), QStringLiteral("BSN_EXISTS"));
        // The number of someone who has left is free to use. Saving it again on the next line
        // shows that an employee's own number does not count as taken.
        QCOMPARE(failure(tax, "PUT", taxData("111222333")), QString());
        QCOMPARE(failure(tax, "PUT", taxData("111222333")), QString());
        // The same number that was refused above is accepted for e-1, who already holds it.
        QCOMPARE(failure("/payroll/employees/e-1", "PUT", taxData("123456782")), QString());
    }

    // The wizard with the number of an employee on the payroll: the refusal
    // stands on the BSN field, and another number saves the rest.
    void wizardRoadWithATakenBsn() {
        auto* page = new kwantel::SimpleAddEmployeePage(*local.api, QStringLiteral("101"));
        wizardClosed = {};
        testing::Pushed* pushed = &wizardClosed;
        testing::pushAndRecord(nav.get(), page, pushed);
        QVERIFY(testing::fillAddEmployeeWizard(page));
        // The filled wizard stands on its last step, and back moves it one step down to the BSN
        // field instead of closing it.
        QVERIFY(nav->back());
        auto* bsn = page->findChild<QLineEdit*>("bsn");
        bsn->setText(QStringLiteral("123456782"));
        page->next();
        // The page itself lets the taken number through to step 2; the refusal comes from the
        // service after the click.
        QCOMPARE(page->step(), 2);
        auto* action = page->findChild<QPushButton*>("wizardAction");
        action->click();
        WAIT_COMPARE(page->step(), 1);
        QCOMPARE(page->findChild<QLabel*>("bsnError")->text(),
                 QStringLiteral("An employee with this BSN is already registered."));
        // The button stays off until the number is changed. A click on a disabled button does
        // nothing, so reaching step 2 below also proves that the edit turned it on again.
        QVERIFY(!action->isEnabled());
        bsn->setText(QStringLiteral("111222333"));
        action->click();
        QCOMPARE(page->step(), 2);
        // The first click only moved from step 1 to step 2; this one saves.
        action->click();
        WAIT_VERIFY(pushed->closed);
        QCOMPARE(pushed->result, QVariant(true));
        // Two attempts were made to save, and together they may leave only one employee.
        int named = 0;
        for (const Json& e : call("/staff/employees"))
            named += e.value("full_name", "") == "Sanne de Wit" ? 1 : 0;
        QCOMPARE(named, 1);
    }

    void hoursSheetAndApprovals() {
        Json employee = Json::object();
        for (const Json& e : call("/staff/employees"))
            if (e.value("id", "") == "e-1")
                employee = e;
        auto* sheet = new kwantel::HoursEntrySheet(*local.api, QStringLiteral("101"), employee);
        sheet->choose(kwantel::hours_entry::Option::otherMonth);
        nav->show(sheet);
        testing::shoot(nav.get(), "hours-month");
        sheet->choose(kwantel::hours_entry::Option::otherWeek);
        testing::shoot(nav.get(), "hours-week");
        // From the employee page the registry opens it as a sheet over the window.
        kwantel::FeatureContext context;
        context.api = local.api.get();
        context.organizationId = QStringLiteral("101");
        // The options carry the employee as JSON text, unlike the direct constructor above, which
        // takes the object.
        context.options.insert(QStringLiteral("employee"), QString::fromUtf8(kwantel::json::dump(employee)));
        // Two levels: no value while the sheet is open, and an invalid QVariant once it closes
        // without a result.
        std::optional<QVariant> result;
        // The lambda captures nothing and takes the context by value, so the coroutine keeps its
        // own copy while suspended. It writes through out later, so result must outlive the open
        // dialog.
        const auto open = [](QWidget* from, kwantel::FeatureContext c,
                             std::optional<QVariant>* out) -> kwantel::Task<> {
            *out = co_await kwantel::features::openForResult(from, QStringLiteral("hoursEntry"), c);
        };
        open(sheet, context, &result);
        QDialog* dialog = testing::waitForDialog(QStringLiteral("hoursEntrySheet"));
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<kwantel::HoursEntrySheet*>());
        // The dialog is a window of its own, so it is grabbed directly instead of through the
        // navigator.
        if (!qEnvironmentVariable("KWANTEL_SCREENSHOTS").isEmpty())
            dialog->grab().save(qEnvironmentVariable("KWANTEL_SCREENSHOTS") +
                                QStringLiteral("/hours-sheet.png"));
        // Escape rejects a QDialog, which must end the waiting coroutine with an empty result.
        QTest::keyClick(dialog, Qt::Key_Escape);
        WAIT_VERIFY(result.has_value());
        QVERIFY(!result->isValid());
        auto* approvals = new kwantel::HourApprovalsPage(*local.api, QStringLiteral("101"));
        nav->show(approvals);
        // The rows appear only after the page has loaded them, hence the wait; two match the
        // pending count of the starting data.
        WAIT_COMPARE(approvals->findChildren<QWidget*>("pendingHours").size(), 2);
        testing::shoot(nav.get(), "approvals");
    }
};

KWANTEL_TEST(StaffRoadTest)

#include "test_staff_road.moc"
