#pragma once
// An employee's personal link: to submit hours, or to read and sign a
// contract. The owner gives the address and the language of the e-mail and
// page; the service makes the link and may mail it; the result dialog offers
// the link to share by hand. A link is a secret of the employee: it stays in
// memory and goes only to the share sheet as text.
#include "core/json.h"

#include "core/task.h"
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace kwantel {

class Api;

namespace portal_links {

// "Send" gives the trimmed address and the chosen language ("nl", "en" or
// "ar", starting at "nl"); Cancel or Esc gives nothing.
Task<std::optional<std::pair<QString, QString>>> askEmailAndLanguage(QWidget* context, QString email,
                                                                     QString title, QString explanation);
// The result of a link request (`mailed`, `link`) for the employee `name`.
Task<> showLinkResult(QWidget* context, Json result, QString name);
// The whole invitation to submit hours for an employee record; a failure
// shows its worded text in the snack bar.
Task<> inviteEmployeeToPortal(QWidget* context, Api& api, QString orgId, Json employee);

} // namespace portal_links
} // namespace kwantel
