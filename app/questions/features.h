#pragma once
// The open questions and the AI accuracy page in the feature registry.
#include <QString>

#include <functional>

class QWidget;

namespace kwantel {
class Api;
}

namespace kwantel::questions {

// Gives the shell's "questions" section its page and registers the page
// "aiAutonomy" (AI accuracy) that other screens open.
void registerFeatures();

// The dashboard's card that counts the open questions; `onChanged` runs
// after each visit to the questions page.
QWidget* banner(Api& api, const QString& organizationId, std::function<void()> onChanged, QWidget* parent);

} // namespace kwantel::questions
