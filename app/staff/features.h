#pragma once
// The screens about one employee in the feature registry.
namespace kwantel::staff {

// Registers the pages that the payroll overview and My books open:
// "employeePage", "addEmployee" (closes with true once saved),
// "hourApprovals" and "hoursEntry" (a sheet; true once hours were saved;
// takes the employee record as JSON text in the option "employee").
void registerFeatures();

} // namespace kwantel::staff
