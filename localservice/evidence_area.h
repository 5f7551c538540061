#pragma once
// The organisation's store of received files ("evidence"): trial balances,
// bank statements, tax letters and the like.
#include "area.h"
#include "files.h"

#include <map>
#include <vector>

namespace localservice {

class EvidenceArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    std::vector<StoredFile>& evidence(std::int64_t orgId) { return evidence_[orgId]; }

  private:
    std::map<std::int64_t, std::vector<StoredFile>> evidence_;
};

} // namespace localservice
