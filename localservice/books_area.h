#pragma once
// The books of a period (purchase invoices, bank lines, sales days, trial
// balance, account lines, journal) and the VAT return of a quarter, all
// generated from the demo books (books_data.h); nothing is stored but the
// last few large answers, written out once.
#include "area.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

namespace localservice {

class BooksArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    // The answer written out for `inputs` (everything the answer is made
    // from: the route, the period and the books' inputs), made by `build`
    // when it is not kept. A year of a large business is tens of megabytes
    // of JSON: made once, served as it is while nothing it depends on
    // changed, as a service serves a prepared report.
    QByteArray prepared(const QByteArray& inputs, const std::function<QByteArray()>& build);

    // How many prepared answers are kept (the newest).
    static constexpr int kPreparedKept = 4;

  private:
    QList<QPair<QByteArray, QByteArray>> prepared_;
};

} // namespace localservice
