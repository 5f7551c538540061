#pragma once
// My books (the automatic processing, its undo, and the pages of what is
// still needed from the user) in the feature registry.
#include <QString>

#include <functional>

class QWidget;

namespace kwantel {
class Api;
}

namespace kwantel::processing {

// Gives the shell's "books" section (Process everything) its page.
void registerFeatures();

// The card "My books" of the home tiles and the dashboard; `onChanged` runs
// after each visit to the page it opens.
QWidget* banner(Api& api, const QString& organizationId, std::function<void()> onChanged, QWidget* parent);

} // namespace kwantel::processing
