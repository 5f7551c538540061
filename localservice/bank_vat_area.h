#pragma once
// Bank connections with a sandbox consent page, the open bank lines with
// booking suggestions and the lists they refer to, the VAT return of each
// quarter and the other VAT filings.
#include "area.h"

#include <memory>

namespace localservice {

class BankVatArea : public Area {
  public:
    explicit BankVatArea(State& state);
    ~BankVatArea() override;
    void addRoutes(Router& router) override;

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
