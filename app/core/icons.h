#pragma once
// Line icons of the home screen, the desktop shell and the wide sign-in,
// drawn in one colour. The drawings live in icons.cpp; an unknown name gives
// an empty icon.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kwantel::icons {

// The colours icons are drawn in (they carry no meaning of their own).
inline const QColor kBrand{0x0B, 0x5D, 0x4B};
inline const QColor kMuted{0x53, 0x63, 0x5C};
inline const QColor kOnDark{0xFF, 0xFF, 0xFF};
inline const QColor kOnDarkMuted{0xB9, 0xD3, 0xC9};
inline const QColor kError{0xB3, 0x26, 0x1E};

// The icon `name` in `color`, `size` logical pixels square.
QPixmap pixmap(const QString& name, const QColor& color, int size = 24);
QIcon icon(const QString& name, const QColor& color, int size = 24);
// The arrow of a section that opens and closes: towards the end of the line
// while closed (mirrored in a right-to-left interface), down while open.
// Drawn, so that it shows in both directions; ask again after a change of
// language.
QIcon disclosure(bool open);
// The app icon with rounded corners, `size` logical pixels square.
QPixmap appIcon(int size);

} // namespace kwantel::icons
