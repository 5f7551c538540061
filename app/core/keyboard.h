#pragma once
// Keyboard rules of the whole window: Enter activates the focused button or
// sidebar entry, and Esc or Alt+Left goes back wherever the focus is.

class QWidget;

namespace kwantel::keyboard {

// Installs the rules once for the application; later calls do nothing.
void install();

// Closes the top page of the innermost shown navigation stack of `window`
// that has a page to close. Gives whether a page went.
bool back(QWidget* window);

} // namespace kwantel::keyboard
