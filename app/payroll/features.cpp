#include "payroll/features.h"

#include "core/features.h"
#include "payroll/employee_page.h"
#include "payroll/hirers.h"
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
    features::add(page("hoursEntry", "list", {"Uren vastleggen", "Record hours", "تسجيل الساعات"}));
    features::add(page("addEmployee", "account", {"Medewerker toevoegen", "Add employee", "إضافة موظف"}));
    features::add(
        page("hourApprovals", "list", {"Uren goedkeuren", "Approve hours", "الموافقة على الساعات"}));

    Feature hirer = page("hirerPage", "office", {"Inlener", "Hirer", "الجهة المستفيدة"});
    hirer.build = [](const FeatureContext& c) -> Page* {
        const Json employee = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                  .value_or(Json::object());
        return new HirerPage(*c.api, c.organizationId, employee);
    };
    features::add(hirer);
}

} // namespace kwantel::payroll
