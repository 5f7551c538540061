/*
 * Turns a text into an unawaited share action; the body owns both strings, since offerText may
 * return before the sheet closes.
 */
#include "core/share.h"

#include "core/action.h"
#include "platform/platform.h"

namespace kwantel::sharing {

void offerText(QWidget* owner, QString text, QString subject) {
    auto body = [text = std::move(text), subject = std::move(subject)](Guard) -> Task<> {
        co_await platform::registry().shareSheet().shareText(text, subject);
    };
    startAction(owner, ActionUi{}, std::move(body));
}

} // namespace kwantel::sharing
