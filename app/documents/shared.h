#pragma once
// Small helpers shared by the document screens.
#include <QString>

class QLabel;

namespace kwantel::documents {

// Puts a label's text at the start side of the interface, whatever the
// text's own direction (a Latin name stays at the right in Arabic).
void alignToStart(QLabel* label);

// The message for a service answer that lacks what the screen needs.
QString unexpectedAnswer();

} // namespace kwantel::documents
