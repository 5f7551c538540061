#pragma once
class QMainWindow;
class QApplication;

namespace kwantel {

// Applies the program's one style: Fusion, the palette, the fonts and the
// stylesheet for cards, chips, banners and snack bars.
void applyStyle(QApplication& app);

// Pins the toolkit's locale to US English with "C"-like numbers, whatever
// the system's or the interface's language. Call once, before any widget.
void pinToolkitLocale();

// Puts the app into the host's main window and starts it. Returns at once;
// everything slow happens after the window shows.
void runEntry(QMainWindow& window);

} // namespace kwantel
