#pragma once
// Payroll and staff: a demo employer's employees (one draft, one ended), its
// sector agreement with branches and a membership question, this year's pay
// months in every state with their payslips and payroll-tax return figures
// (made from the employees, see payroll_data.h), the stored payroll settings
// and allowances, and an agency variant whose hirers have job lists per
// agreement. Calculating, posting and reversing change a month's state.
#include "area.h"
#include "state.h"

#include <memory>

namespace localservice {

class Call;

class PayrollArea : public Area {
  public:
    explicit PayrollArea(State& state);
    ~PayrollArea() override;
    void addRoutes(Router& router) override;
    // The organisation's employees, for the areas that change one (hiring,
    // ending).
    static Json& employees(Call& call);
    // The same without a request: the one set of employees the staff areas
    // and the questions are made from (made on first use).
    Json& employeesOf(std::int64_t orgId);
    // The organisation's pay months with their slips.
    const Json& runsOf(std::int64_t orgId);
    // The organisation's payroll settings.
    Json& settingsOf(std::int64_t orgId);

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
