#pragma once
// Payroll and staff: a demo employer's employees (one draft, one ended), its
// sector agreement with branches and a membership question, the pay months
// of 2026 in every state with their payslips and payroll-tax return figures,
// the stored payroll settings and allowances, and an agency variant whose
// hirers have job lists per agreement. Calculating, posting and reversing
// change a month's state.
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

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
