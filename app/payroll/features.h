#pragma once
// The payroll and staff screens in the feature registry.
namespace kwantel::payroll {

// Gives the shell's "staff" section (and the home screen's "Employees" tile)
// the payroll overview, and registers the staff pages that the overview
// opens: "employeePage", "addEmployee" and "hourApprovals" (not available
// yet) and "hirerPage" (an employee's hirer; the employee record as JSON
// text in the option "employee").
void registerFeatures();

} // namespace kwantel::payroll
