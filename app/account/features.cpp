/*
 * Ties two feature names to functions that build their pages. Each builder takes what its page
 * needs from the FeatureContext it is handed and returns a newly allocated page.
 */
#include "account/features.h"

#include "account/account_page.h"
#include "account/partners.h"
#include "core/features.h"

namespace kwantel::account {

void provideFeatures() {
    // Only the owner changes the partners.
    features::provide(QStringLiteral("partners"), [](const FeatureContext& c) -> Page* {
        return new PartnersPage(*c.api, c.organizationId, c.owner);
    });
    features::provide(QStringLiteral("account"), [](const FeatureContext& c) -> Page* {
        return new AccountPage(*c.api, c.organization);
    });
}

} // namespace kwantel::account
