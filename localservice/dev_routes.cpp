// Helpers for trying the program by hand, not part of the real service: the
// e-mails this stand-in would have sent (password reset and confirmation
// links), since it sends no mail.
#include "dev_area.h"
#include "router.h"

namespace localservice {

void DevArea::addRoutes(Router& router) {
    router.get(
        "/dev/outbox",
        [](Call& call) {
            Json items = Json::array();
            for (const Mail& m : call.state.outbox())
                items.push_back(Json{{"to", m.to}, {"kind", m.kind}, {"link", m.link}, {"sentAt", m.sentAt}});
            return ok(Json{{"items", items}});
        },
        Router::Access::Public);
}

} // namespace localservice
