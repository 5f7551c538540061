#pragma once
// One employee's file in the payroll: payslips and annual statements as
// generated PDFs, the payroll-tax data, sick cases with their legal steps,
// public-holiday work, the end-of-employment preview and the end, contracts
// with their signing states, personal links and the monthly inputs.
#include "area.h"
#include "state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace localservice {

class EmployeeArea : public Area {
  public:
    explicit EmployeeArea(State& state);
    ~EmployeeArea() override;
    void addRoutes(Router& router) override;
    // The travel kilometres entered for `employeeId` in `month` ("YYYY-MM"),
    // or nothing when none were.
    std::optional<std::int64_t> travelKilometres(std::int64_t orgId, const std::string& employeeId,
                                                 const std::string& month);

    // The organisation's sick cases, open and closed.
    const Json& sickCases(std::int64_t orgId);

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
