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
#include <vector>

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
    // Books up to `most` of the books' open lines that are not paused, as the
    // automatic processing does; gives their ids.
    std::vector<std::string> bookOpenLines(Call& call, std::size_t most);
    // Opens a line booked here again (an undone decision); false when it
    // was not booked here.
    bool reopenLine(std::int64_t orgId, const std::string& id);

    struct Store;

  private:
    std::shared_ptr<Store> store_;
};

} // namespace localservice
