#pragma once
// The payroll screens in the feature registry.
namespace kwantel::payroll {

// Gives the shell's "staff" section (and the home screen's "Employees" tile)
// the payroll overview, and registers "hirerPage" (takes the employee record
// as JSON text in the option "employee"). The pages about one employee that
// the overview opens are registered by staff/.
void registerFeatures();

} // namespace kwantel::payroll
