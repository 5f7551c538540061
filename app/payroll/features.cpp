/*
 * Registers two builders that turn a context into a page: the payroll overview under "staff" and
 * the hirer page with its employee.
 */
#include "payroll/features.h"

#include "core/features.h"
#include "payroll/hirers.h"
#include "payroll/payroll_page.h"

namespace kwantel::payroll {

void registerFeatures() {
    features::provide(QStringLiteral("staff"), [](const FeatureContext& c) -> Page* {
        return new PayrollPage(*c.api, c.organization);
    });

    Feature hirer = features::page("hirerPage", "office", {"Inlener", "Hirer", "الجهة المستفيدة"});
    hirer.build = [](const FeatureContext& c) -> Page* {
        // Text that doesn't parse becomes an empty object, so the page is built without employee
        // data.
        const Json employee = json::tryParse(c.options.value(QStringLiteral("employee")).toString().toUtf8())
                                  .value_or(Json::object());
        return new HirerPage(*c.api, c.organizationId, employee);
    };
    features::add(hirer);
}

} // namespace kwantel::payroll
