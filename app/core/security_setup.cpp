/*
 * Opens the feature registry's entry with the api and the mandatory flag, in a context kept alive
 * across the await.
 */
#include "core/security_setup.h"

#include "core/api.h"
#include "core/features.h"

namespace kwantel {

Task<> openSecuritySetup(QWidget* context, Api& api, bool mandatory) {
    FeatureContext featureContext;
    featureContext.api = &api;
    featureContext.options.insert(QStringLiteral("mandatory"), mandatory);
    co_await features::open(context, QStringLiteral("securitySetup"), featureContext);
}

} // namespace kwantel
