#pragma once
// The opening of the account's security set-up, which the home screen, the
// account page and the notice cards share. The page itself belongs to the
// sign-in; it is reached through the feature registry as "securitySetup".
#include "core/task.h"

class QWidget;

namespace kwantel {

class Api;

// Opens the account's security set-up (a passkey or an authenticator app) on
// the navigation stack nearest to `context` and waits until it closes.
// `mandatory` is the set-up that the service requires before anything else;
// the page is built with the option "mandatory".
Task<> openSecuritySetup(QWidget* context, Api& api, bool mandatory);

} // namespace kwantel
