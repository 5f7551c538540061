#pragma once
// The automatic processing of an organisation's books: how far documents and
// bank lines got, the last run with its decisions, a new run, and the undo of
// one decision or of a whole run. What is still needed from the user (the
// missing invoices and employee details) is read from the open questions.
// Made per organisation the first time one of these routes is asked for it;
// the documents still to check start at the number of the home screen's seed.
#include "area.h"
#include "state.h"

#include <map>

namespace localservice {

class AutopilotArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    // The documents are this area's own; the bank lines are those of the
    // bank review (BankVatArea), whose open lines home counts too.
    struct OrgData {
        std::int64_t documentsDone = 0;
        std::int64_t documentsTotal = 0;
        std::int64_t bankTotal = 0;
        int runs = 0;
        Json lastRun = nullptr;
        bool seeded = false;
    };
    OrgData& data(std::int64_t orgId);
    // The documents still to be checked, the number home shows.
    std::int64_t documentsToReview(std::int64_t orgId);

  private:
    std::map<std::int64_t, OrgData> orgs_;
};

} // namespace localservice
