#pragma once
// Bank connections with a sandbox consent page, the open bank lines with
// booking suggestions and the lists they refer to, the VAT return of each
// quarter and the other VAT filings.
#include "area.h"

#include <cstddef>
#include <memory>

namespace localservice {

class Call;

class BankVatArea : public Area {
  public:
    explicit BankVatArea(State& state);
    ~BankVatArea() override;
    void addRoutes(Router& router) override;
    // How many bank lines of the call's organisation wait to be booked.
    std::size_t openLines(Call& call);

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
