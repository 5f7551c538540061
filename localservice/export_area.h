#pragma once
// The organisation's export: a zip of its documents and received files.
#include "area.h"

namespace localservice {

class ExportArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;
};

} // namespace localservice
