#pragma once
// New employees and their hours: the identity-document reading of a demo
// photo, the minimum hourly wage by age and job, the staff settings with the
// workplace address, the creation of an employee with its identity-document
// copies, hours recorded per day, week or month (and worked out from a net
// amount), and the hours employees submitted that wait for approval.
#include "area.h"

#include <QDate>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace localservice {

class StaffArea : public Area {
  public:
    explicit StaffArea(State& state);
    ~StaffArea() override;
    void addRoutes(Router& router) override;
    // The minutes recorded for `employeeId` in periods that start from
    // `first` to `last` (hours entered, submissions approved); nothing when
    // none were.
    std::optional<std::int64_t> recordedMinutes(std::int64_t orgId, const std::string& employeeId,
                                                const QDate& first, const QDate& last);

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
