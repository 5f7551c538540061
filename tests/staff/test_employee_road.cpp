// The employee page's road against the stand-in service: payslips, the
// sickness section, the end preview, the contract with its terms and link.
// With KWANTEL_SCREENSHOTS set to a folder, the employee page, the end page
// and the contract are also written there as pictures in the three
// languages, narrow and wide.
#include "core/l10n.h"
#include "core/navigation.h"
#include "staff/contracts.h"
#include "staff/employee_page.h"
#include "staff/end_employment.h"
#include "support/fake_platform.h"
#include "support/local_stand_in.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using kwantel::Json;

// Walks the staff pages through a real navigator window while a local service answers their
// requests. Before each test slot a service is started, an organisation is picked and an empty
// navigator is put up; the slot then shows one or more pages, waits for them to load and looks up
// their widgets by object name. Employee records come from that same service, so the pages and the
// checks work from the same data. Afterwards the window, the service and the language are put
// back.
class EmployeeRoadTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn local;
    QString orgId;
    QString orgName;
    std::unique_ptr<kwantel::Navigator> nav;

    // Fetches the whole list again on every call and picks the record by id. An unknown id gives
    // an empty object, not a failure, so the page would then be built from a record without
    // fields.
    Json employee(const char* id) {
        const Json all = testing::runTask(local.api->request("/organizations/" + orgId + "/staff/employees"));
        for (const Json& e : all)
            if (e.value("id", "") == id)
                return e;
        return Json::object();
    }
  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        QString error;
        QVERIFY2(local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                             QStringLiteral("http://127.0.0.1:8787"), &error, 0),
                 qPrintable(error));
        const Json orgs = testing::runTask(local.api->request("/organizations"));
        // Takes the first organisation this user owns that is not a demo; a missing is_demo counts
        // as false.
        for (const Json& o : orgs)
            if (o.value("role", "") == "OWNER" && !o.value("is_demo", false)) {
                orgId = kwantel::json::display(o["id"]);
                orgName = kwantel::json::text(o, "name");
                break;
            }
        QVERIFY(!orgId.isEmpty());
        // The language is application-wide, and the error texts compared below are the English
        // ones.
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en);
        nav = std::make_unique<kwantel::Navigator>();
        nav->setBase(new QWidget);
        nav->resize(900, 1000);
        // Navigator's own show takes a page, so the window's show is named by its base class.
        // Without it the isVisible checks would fail, since a widget is visible only when its
        // ancestors are.
        nav->QWidget::show();
    }
    void cleanup() {
        // The pages were handed local.api, so the window goes while the service is still up.
        nav.reset();
        local.stop();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
    }

    void employeePage() {
        auto* page = new kwantel::EmployeePage(*local.api, orgId, employee("e-1"), true);
        nav->show(page);
        // Her slip of every calculated month and the one received before.
        const Json calculated =
            testing::runTask(local.api->request("/organizations/" + orgId + "/payroll/employees/e-1/slips"));
        const Json received =
            testing::runTask(local.api->request("/organizations/" + orgId + "/staff/employees/e-1/payslips"));
        auto* slips = testing::child<QAbstractItemView>(page, "slipList");
        // The list mixes both sources: three calculated slips and one received would need four
        // rows. The cast is there because size() is unsigned and rowCount() an int.
        WAIT_COMPARE(slips->model()->rowCount(), int(calculated.size() + received.size()));
        WAIT_COMPARE(page->findChildren<QWidget*>("holidayWork").size(), 1);
        QVERIFY(testing::child<QWidget>(page, "employeeInvite")->isVisible());
        testing::shoot(nav.get(), "employee");
        auto* sick = new kwantel::EmployeePage(*local.api, orgId, employee("e-2"), true);
        nav->show(sick);
        // findChild gives null until the sickness section is built, so this wait must come before
        // the steps are counted.
        WAIT_VERIFY(sick->findChild<QLabel*>("sickSince"));
        QCOMPARE(sick->findChildren<QWidget*>("sickStep").size(), 2);
        testing::shoot(nav.get(), "employee-sick");
    }

    void endPreview() {
        auto* page = new kwantel::EndEmploymentPage(*local.api, orgId, employee("e-1"));
        nav->show(page);
        page->chooseReason(QStringLiteral("FIXED_TERM_ENDS"));
        // This refusal must be seen before the next reason is chosen, which should bring a preview
        // instead.
        WAIT_COMPARE(testing::child<QLabel>(page, "endError")->text(),
                     QStringLiteral("This is not a fixed-term contract."));
        page->chooseReason(QStringLiteral("DISMISSAL_UWV_OR_COURT"));
        WAIT_VERIFY(page->preview().has_value());
        WAIT_VERIFY(testing::child<QWidget>(page, "endRecord")->isVisible());
        // Having a preview is not enough to record the end: the button is shown but stays
        // disabled.
        QVERIFY(!testing::child<QPushButton>(page, "endRecord")->isEnabled());
        testing::shoot(nav.get(), "end");
    }

    void contract() {
        auto* page = new kwantel::ContractPage(*local.api, orgId, employee("e-2"));
        nav->show(page);
        // The contract is an optional that is empty until loaded; the lines below dereference it,
        // so they depend on this wait.
        WAIT_VERIFY(page->contract().has_value());
        QCOMPARE(kwantel::json::text(*page->contract(), "status"), QStringLiteral("DRAFT"));
        WAIT_VERIFY(page->findChild<QWidget*>("contractDocument"));
        // The contract names the business as the list of organisations does.
        QCOMPARE(testing::child<QLabel>(page, "contractSubtitle")->text(),
                 QStringLiteral("tussen %1 en %2")
                     .arg(orgName, kwantel::json::text(employee("e-2"), "full_name")));
        testing::shoot(nav.get(), "contract");
        auto* terms = new kwantel::ContractTermsPage(*local.api, orgId, *page->contract());
        nav->show(terms);
        testing::shoot(nav.get(), "terms");
        // The stand-in's draft has nobody who signs for the business yet.
        testing::child<QPushButton>(terms, "termsSave")->click();
        WAIT_COMPARE(testing::child<QLabel>(terms, "termsError")->text(),
                     QStringLiteral("Fill in who signs for the business."));
    }
};
KWANTEL_TEST(EmployeeRoadTest)

#include "test_employee_road.moc"
