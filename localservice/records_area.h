#pragma once
// What the business records overview reads besides the books: the open
// customer invoices and the open refunds of suppliers and customers
// (generated per organisation on first use), the year's result from the
// books, and the VAT returns whose filing was recorded (which closes their
// quarter).
#include "area.h"
#include "state.h"

#include <QDate>

#include <map>
#include <set>

namespace localservice {

class RecordsArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    struct OrgData {
        Json customerInvoices = Json::array();
        Json supplierRefunds = Json::array();
        Json customerRefunds = Json::array();
        // The first days of the quarters whose filing was recorded, with
        // their references.
        std::map<QDate, std::string> filed;
        bool seeded = false;
    };
    OrgData& data(std::int64_t orgId);

    // The VAT return `vat` of the books as the service shows it now: filed
    // once its filing was recorded; the quarter before today's stays open
    // until then.
    void markFiling(std::int64_t orgId, Json& vat, QDate today);

  private:
    std::map<std::int64_t, OrgData> orgs_;
};

} // namespace localservice
