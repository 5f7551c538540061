/*
 * Turns the service's JSON into plain structs for the home screen. Amounts to be shown stay JSON
 * values, while those that are compared, the estimate and the due groups, become whole numbers
 * here.
 */
#include "home/owner_overview.h"

namespace kwantel {

std::optional<WithdrawableEstimate> WithdrawableEstimate::read(const Json& value) {
    if (!value.is_object())
        return std::nullopt;
    WithdrawableEstimate w;
    w.bankAndCashCents = json::member(value, "bankAndCashCents");
    w.knownDueCents = json::member(value, "knownDueCents");
    w.taxReserveCents = json::member(value, "taxReserveCents");
    // Only an absent or null `netCents` falls back to `cents`. One that is present but unreadable
    // gives no estimate: null with `cents` 700 gives 700, the text "x" with `cents` 700 gives
    // none.
    const Json& net = json::member(value, "netCents");
    w.estimate = json::wholeNumber(net.is_null() ? json::member(value, "cents") : net, json::Blanks::Allowed);
    return w;
}

OwnerOverview OwnerOverview::read(const Json& answer) {
    OwnerOverview o;
    const Json& asOf = json::member(answer, "asOf");
    if (asOf.is_string())
        o.asOf = json::asText(asOf);
    o.bankAndCashCents = json::member(answer, "bankAndCashCents");
    o.bankCents = json::member(answer, "bankCents");
    o.cashCents = json::member(answer, "cashCents");
    o.knownDueCents = json::member(answer, "knownDueCents");
    o.preTaxProfitYearCents = json::member(answer, "preTaxProfitYearCents");
    o.withdrawable = WithdrawableEstimate::read(json::member(answer, "withdrawable"));
    const Json& missing = json::member(answer, "missing");
    if (missing.is_object())
        o.missing = Missing{json::display(json::member(missing, "unreviewedDocuments")),
                            json::display(json::member(missing, "openBankLines"))};
    const Json& groups = json::member(answer, "dueGroups");
    if (groups.is_array()) {
        for (const Json& group : groups) {
            if (!group.is_object())
                continue;
            // An amount that does not read as a whole number counts as 0.
            const std::int64_t cents =
                json::wholeNumber(json::member(group, "cents"), json::Blanks::Allowed).value_or(0);
            // Groups without a positive amount are dropped, the unreadable ones included: 500, "x"
            // and -20 leave only the group of 500.
            if (cents <= 0)
                continue;
            const Json& key = json::member(group, "key");
            // Only the number of items is kept; anything but an array counts as 0.
            const Json& items = json::member(group, "items");
            o.dueGroups.append({key.is_string() ? json::asText(key) : json::display(key),
                                items.is_array() ? qsizetype(items.size()) : 0, cents});
        }
    }
    return o;
}

} // namespace kwantel
