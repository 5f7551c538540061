#pragma once
// The chamber of commerce register (KVK) as far as the demo knows it
// (kvk.json): search, a company's profile and the check of an organisation's
// registration number.
#include "area.h"
#include "state.h"

#include <QString>

namespace localservice {

class KvkArea : public Area {
  public:
    using Area::Area;
    bool seed(const QDir& dataDir, QString* error) override;
    void addRoutes(Router& router) override;

    const Json& companies() const { return companies_; }
    // The company with that registration number, or null.
    const Json* company(const QString& number) const;

  private:
    Json companies_ = Json::array();
};

} // namespace localservice
