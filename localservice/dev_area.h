#pragma once
// Helpers for trying the program by hand, not part of the real service.
#include "area.h"

namespace localservice {

class DevArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;
};

} // namespace localservice
