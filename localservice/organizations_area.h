#pragma once
// Organisations and their people: the user's list, requesting one, the home
// screen's figures, the data-processing agreement (organization_routes.cpp),
// the bookkeeping office's client list and an organisation's team
// (office_routes.cpp). Seeds the canned home figures (overviews.json) and the
// office's users, clients and memberships (office.json, organisations_seed.cpp).
#include "area.h"
#include "state.h"

namespace localservice {

class OrganizationsArea : public Area {
  public:
    using Area::Area;
    bool seed(const QDir& dataDir, QString* error) override;
    void addRoutes(Router& router) override;

    // Canned figures of an organisation's home screen, or null.
    const Json* overview(std::int64_t orgId) const;
    // Canned office figures of a client ("vat", "tasks", ...); {} when none.
    Json officeClient(std::int64_t orgId) const;

  private:
    Json overviews_ = Json::object();
    Json officeClients_ = Json::object();
};

// The office and team routes, added by OrganizationsArea.
void addOfficeRoutes(Router& router);

} // namespace localservice
