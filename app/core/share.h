#pragma once
// Sharing a text from a click that nobody awaits.
#include <QString>

class QWidget;

namespace kwantel::sharing {

// Offers `text` on the platform's share sheet and returns at once. Nothing
// of `owner` is touched once the sheet closes; a failure of the sheet shows
// in `owner`'s snack bar while `owner` is there.
void offerText(QWidget* owner, QString text, QString subject);

} // namespace kwantel::sharing
