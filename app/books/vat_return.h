#pragma once
// The service's VAT return of one calendar quarter, as GET
// "/organizations/{orgId}/vat/{day}" answers it. Read by the VAT book, the
// records overview, the filing record and the filing guide.
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace kwantel {

// One box of the return. The service sends either a whole-euro amount (a
// number or a numeric text: the box's VAT or its only figure) or an object
// with `base` and, optionally, `vat`. Figures are kept as the service wrote
// them (no separators or decimals added); a missing box or member is empty.
struct VatBox {
    bool present = false;        // the box is in the answer
    bool isObject = false;       // sent as {base, vat}
    std::optional<QString> base; // whole euros, only for an object
    std::optional<QString> vat;  // the object's vat, or the plain amount
};

struct VatReturn {
    // Every box of the answer, in the answer's order, by lower-case code ("1a", "5g").
    QList<std::pair<QString, VatBox>> boxes;
    QString start;                   // "YYYY-MM-DD", first day of the quarter
    QString end;                     // "YYYY-MM-DD", last day of the quarter
    std::optional<QString> deadline; // last day for filing and paying
    QString status;                  // "FILED" once a filing was recorded
    QString label;                   // the quarter's name
    // Exact amounts per box in cents; "5g" is the total to pay (or reclaim when negative).
    QList<std::pair<QString, std::int64_t>> cents;
    // The record as the service sent it, for handing on unchanged.
    Json raw = Json::object();

    bool filed() const { return status == QLatin1String("FILED"); }
    // The box of `code`; an empty box when the answer has none.
    VatBox box(const QString& code) const;
    // The exact cents of `code`, or nothing when the answer has none.
    std::optional<std::int64_t> centsOf(const QString& code) const;
};

// Reads a return from the service's JSON. Anything of another type than
// expected counts as missing; it never throws.
VatReturn readVatReturn(const Json& j);

// One row of the book's fixed box table: the code and its label in nl/en/ar.
struct VatBoxLabel {
    const char* code;
    const char* nl;
    const char* en;
    const char* ar;
};
// The 13 boxes the VAT book shows, in display order.
const QList<VatBoxLabel>& vatBoxTable();
// The label of a box code in the current language; the code itself when unknown.
QString vatBoxLabel(const QString& code);

} // namespace kwantel
