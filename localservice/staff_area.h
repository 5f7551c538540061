#pragma once
// New employees and their hours: the identity-document reading of a demo
// photo, the minimum hourly wage by age and job, the staff settings with the
// workplace address, the creation of an employee with its identity-document
// copies, hours recorded per day, week or month (and worked out from a net
// amount), and the hours employees submitted that wait for approval.
#include "area.h"

#include <memory>

namespace localservice {

class StaffArea : public Area {
  public:
    explicit StaffArea(State& state);
    ~StaffArea() override;
    void addRoutes(Router& router) override;

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
