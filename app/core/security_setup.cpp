#include "core/security_setup.h"

#include "core/navigation.h"
#include "core/passkey_auth.h"

namespace kwantel {

Task<> openSecuritySetup(QWidget* context, Api& api, bool mandatory) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* page = new SecuritySetupPage(api, mandatory);
    page->setObjectName(QStringLiteral("securitySetup"));
    co_await navigator->push(page);
}

} // namespace kwantel
