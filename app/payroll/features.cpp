#include "payroll/features.h"

#include "core/features.h"
#include "payroll/employee_page.h"
#include "payroll/employee_simple.h"
#include "payroll/hirers.h"
#include "payroll/hour_approvals.h"
#include "payroll/hours_entry.h"
#include "payroll/payroll_page.h"

namespace kwantel::payroll {

namespace {
Feature page(const char* id, const char* icon, l10n::Text title) {
    Feature f;
    f.id = QString::fromLatin1(id);
    f.icon = QString::fromLatin1(icon);
    f.title = title;
    f.place = Place::page;
    f.pageName = QString::fromLatin1(id);
    return f;
}
} // namespace

void registerFeatures() {
    features::provide(QStringLiteral("staff"), [](const FeatureContext& c) -> Page* {
        return new PayrollPage(*c.api, c.organization);
    });

    Feature employee = page("employeePage", "account", {"Medewerker", "Employee", "الموظف"});
    employee.build = [](const FeatureContext& c) -> Page* {
        const Json record = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                .value_or(Json::object());
        return new EmployeePage(*c.api, c.organizationId, record, c.owner);
    };
    features::add(employee);
    // An employee's hours: a sheet over the employee page; true once saved.
    Feature hours = page("hoursEntry", "list", {"Uren vastleggen", "Record hours", "تسجيل الساعات"});
    hours.sheet = true;
    hours.build = [](const FeatureContext& c) -> Page* {
        const Json employee = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                  .value_or(Json::object());
        return new HoursEntrySheet(*c.api, c.organizationId, employee);
    };
    features::add(hours);
    // Closes with true once the employee was saved.
    Feature add = page("addEmployee", "account", {"Medewerker toevoegen", "Add employee", "إضافة موظف"});
    add.build = [](const FeatureContext& c) -> Page* {
        return new SimpleAddEmployeePage(*c.api, c.organizationId);
    };
    features::add(add);
    Feature approvals =
        page("hourApprovals", "list", {"Uren goedkeuren", "Approve hours", "الموافقة على الساعات"});
    approvals.build = [](const FeatureContext& c) -> Page* {
        return new HourApprovalsPage(*c.api, c.organizationId);
    };
    features::add(approvals);

    Feature hirer = page("hirerPage", "office", {"Inlener", "Hirer", "الجهة المستفيدة"});
    hirer.build = [](const FeatureContext& c) -> Page* {
        const Json employee = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                  .value_or(Json::object());
        return new HirerPage(*c.api, c.organizationId, employee);
    };
    features::add(hirer);
}

} // namespace kwantel::payroll
