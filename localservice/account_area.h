#pragma once
// The account side of the stand-in: the business details of an organisation,
// the change of a user's sign-in address (confirmed by a link), the partners
// of a partnership with their shares, earnings, withdrawals and balances, the
// handover's path and first day; and the public address look-up with a small
// demo set of Dutch addresses.
#include "area.h"
#include "state.h"

#include <map>

namespace localservice {

class AccountArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    // Per organisation: "business" (name, address, kvkNumber, legalForm),
    // "partners" (a list), "onboarding" (path, businessStage, cutoverDate),
    // created on first use from the organisation.
    Json& of(State& state, std::int64_t orgId);
    std::int64_t nextPartnerId() { return ++partnerIds_; }

    // The business address, the one the account page shows: the workplace
    // of the staff screens and the place a contract is signed come from it.
    // Null while none is known.
    Json businessAddress(State& state, std::int64_t orgId);
    void setBusinessAddress(State& state, std::int64_t orgId, const std::string& address);
    // The town of the business address ("Utrecht"), or empty.
    std::string businessPlace(State& state, std::int64_t orgId);

  private:
    std::map<std::int64_t, Json> data_;
    std::int64_t partnerIds_ = 100;
};

} // namespace localservice
