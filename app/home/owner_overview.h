#pragma once
// The home data of a business organisation: the answer of
// GET "/organizations/{id}/owner-overview", read once into plain values for
// the home tiles, the withdrawable sheet and the overview dashboard. Amounts
// keep the service's value as it came, so that one that is not a whole
// number reads "—" where it is shown.
#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kwantel {

// What the owner can safely take out, as the service estimates it.
struct WithdrawableEstimate {
    Json bankAndCashCents;
    Json knownDueCents;
    Json taxReserveCents;
    // `netCents`, or `cents` when it is absent, as a whole number; none when
    // neither reads as one.
    std::optional<std::int64_t> estimate;

    bool shortfall() const { return estimate && *estimate < 0; }
    // None when `value` is not an object.
    static std::optional<WithdrawableEstimate> read(const Json& value);
};

// One group of what is owed ("WAGES", "VAT", ...).
struct DueGroup {
    QString key;
    qsizetype items = 0;
    std::int64_t cents = 0;
};

struct OwnerOverview {
    QString asOf; // empty when absent
    Json bankAndCashCents;
    Json bankCents;
    Json cashCents;
    Json knownDueCents;
    Json preTaxProfitYearCents;
    std::optional<WithdrawableEstimate> withdrawable;
    // What is still to process, as the service counts it; none when absent.
    struct Missing {
        QString unreviewedDocuments;
        QString openBankLines;
    };
    std::optional<Missing> missing;
    // Only the groups with a positive amount, in the service's order.
    QList<DueGroup> dueGroups;

    static OwnerOverview read(const Json& answer);
};

} // namespace kwantel
