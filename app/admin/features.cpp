#include "admin/features.h"

#include "admin/admin_panel.h"
#include "core/features.h"

namespace kwantel::admin {

void provideFeatures() {
    // Offered in the account menu only to operators (GET "/admin/me" answered
    // `admin` true); the home screen decides that.
    features::provide(QStringLiteral("admin"),
                      [](const FeatureContext& c) -> Page* { return new AdminPanel(*c.api); });
}

} // namespace kwantel::admin
