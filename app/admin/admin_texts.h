#pragma once
// Texts about a customer organisation that the control panel's list and the
// review of one organisation both show.
#include "core/json.h"

#include <QString>

namespace kwantel::admin {

// "Active" for the activation status "ACTIVE", "Awaiting checks" otherwise.
QString statusLabel(const Json& activationStatus);
// The owners joined by ", " (none when absent).
QString ownersText(const Json& organization);

} // namespace kwantel::admin
