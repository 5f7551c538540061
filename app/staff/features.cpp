/*
 * Fills the feature registry with the staff pages: records that pair a name, an icon and titles in
 * three languages with a build callback. No page is constructed at registration; the callback does
 * that later, taking the service, the organization and the options from the context it receives.
 * It dereferences the api pointer, so a context must carry one.
 */
#include "staff/features.h"

#include "core/features.h"
#include "staff/employee_page.h"
#include "staff/employee_simple.h"
#include "staff/hour_approvals.h"
#include "staff/hours_entry.h"

namespace kwantel::staff {

void registerFeatures() {
    Feature employee = features::page("employeePage", "account", {"Medewerker", "Employee", "الموظف"});
    employee.build = [](const FeatureContext& c) -> Page* {
        // The record travels as JSON text in the options. Text that is absent or does not parse
        // becomes an empty object, so the page is still built, though without an id or a name.
        const Json record = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                .value_or(Json::object());
        return new EmployeePage(*c.api, c.organizationId, record, c.owner);
    };
    features::add(employee);
    // An employee's hours: a sheet over the employee page; true once saved.
    Feature hours =
        features::page("hoursEntry", "list", {"Uren vastleggen", "Record hours", "تسجيل الساعات"});
    hours.sheet = true;
    hours.build = [](const FeatureContext& c) -> Page* {
        const Json employee = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                  .value_or(Json::object());
        return new HoursEntrySheet(*c.api, c.organizationId, employee);
    };
    features::add(hours);
    // Closes with true once the employee was saved.
    Feature add =
        features::page("addEmployee", "account", {"Medewerker toevoegen", "Add employee", "إضافة موظف"});
    add.build = [](const FeatureContext& c) -> Page* {
        return new SimpleAddEmployeePage(*c.api, c.organizationId);
    };
    features::add(add);
    Feature approvals =
        features::page("hourApprovals", "list", {"Uren goedkeuren", "Approve hours", "الموافقة على الساعات"});
    approvals.build = [](const FeatureContext& c) -> Page* {
        return new HourApprovalsPage(*c.api, c.organizationId);
    };
    features::add(approvals);
}

} // namespace kwantel::staff
