#pragma once
// The payroll and staff screens in the feature registry.
namespace kwantel::payroll {

// Gives the shell's "staff" section (and the home screen's "Employees" tile)
// the payroll overview, and registers the staff pages that the overview
// opens: "employeePage", "addEmployee" (closes with true once saved),
// "hourApprovals", "hoursEntry" (a sheet; true once hours were saved) and
// "hirerPage" (the last two take the employee record as JSON text in the
// option "employee").
void registerFeatures();

} // namespace kwantel::payroll
