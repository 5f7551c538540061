#pragma once
// The books of a period (purchase invoices, bank lines, sales days, trial
// balance, account lines, journal) and the VAT return of a quarter, all
// generated from the demo books (books_data.h); nothing is stored.
#include "area.h"

namespace localservice {

class BooksArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;
};

} // namespace localservice
