#pragma once
// Signing in and the account: sign-in and its second step, sign-up, the
// profile, password reset and e-mail confirmation links, accepting an
// invitation (auth_routes.cpp), and the account's security: the
// authenticator app and passkeys (security_routes.cpp). Seeds the fixed demo
// links of links.json; the users and sessions themselves are shared (State).
#include "area.h"

namespace localservice {

class AuthArea : public Area {
  public:
    using Area::Area;
    bool seed(const QDir& dataDir, QString* error) override;
    void addRoutes(Router& router) override;
};

// The security routes, added by AuthArea.
void addSecurityRoutes(Router& router);

} // namespace localservice
