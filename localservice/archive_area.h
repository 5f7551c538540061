#pragma once
// The archive of stored documents with their files, the sales statements read
// from till reports and platform payouts, the smart upload, and the bank
// movements that may be a rent deposit. Every organisation gets the same
// generated demo set (with some received files and a lease) the first time
// one of these routes is asked for it.
#include "area.h"
#include "httpkit.h"
#include "state.h"

#include <QByteArray>

#include <map>
#include <optional>

namespace localservice {

class Call;

class ArchiveArea : public Area {
  public:
    using Area::Area;
    void addRoutes(Router& router) override;

    struct OrgData {
        Json items = Json::array();
        std::map<std::int64_t, std::pair<QByteArray, QByteArray>> files; // id -> (bytes, content type)
        Json statements = Json::array();
        Json movements = Json::array();
        bool seededEvidence = false;
    };
    // The organisation's data, generated on first use.
    OrgData& data(std::int64_t orgId);

    // The bank routes belong to the bank area, which hands these over: the
    // movements that may be a rent deposit (GET .../bank/transactions without
    // a status), and the booking of one of them (nothing when the id is not
    // one of these movements).
    static httpkit::Response depositMovements(Call& call);
    static std::optional<httpkit::Response> bookDeposit(Call& call);

  private:
    std::map<std::int64_t, OrgData> orgs_;
};

// Small real files for the demo: a PNG of `width` x `height` in one colour
// with a darker band, and a PDF of `pages` pages with a line of text each.
QByteArray demoPng(int width, int height, unsigned rgb);
QByteArray demoPdf(const QStringList& pageLines);

} // namespace localservice
