#pragma once
class QMainWindow;
class QApplication;
class QLocale;
class QString;

#include "core/l10n.h"
#include "core/style.h"

namespace kwantel {

// Gives the toolkit the interface language's locale (its calendars, dialogs
// and standard buttons speak the language, the week starts on Monday) now
// and after every language change, whatever the system's language. Numbers
// in its fields keep no thousands separators; the app formats money and
// dates itself. Call once, before any widget.
void followToolkitLocale();
// The toolkit's locale for `language`.
QLocale toolkitLocale(AppLanguage language);

// Puts the app into the host's main window and starts it. Returns at once;
// everything slow happens after the window shows.
void runEntry(QMainWindow& window);

} // namespace kwantel
