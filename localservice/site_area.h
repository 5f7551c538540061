#pragma once
// The few public pages of the web site that the program opens in a browser.
#include "area.h"

namespace localservice {

class SiteArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;
};

} // namespace localservice
