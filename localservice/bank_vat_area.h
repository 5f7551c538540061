#pragma once
// Bank connections with a sandbox consent page, the open bank lines with
// booking suggestions and the lists they refer to, the VAT return of each
// quarter and the other VAT filings.
#include "area.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace localservice {

class Call;

class BankVatArea : public Area {
  public:
    explicit BankVatArea(State& state);
    ~BankVatArea() override;
    void addRoutes(Router& router) override;
    // How many bank lines of the call's organisation wait to be booked.
    std::size_t openLines(Call& call);
    // The books' open bank lines that the owner booked in the bank review.
    std::set<std::string> bookedLines(std::int64_t orgId) const;

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
