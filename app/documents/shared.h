#pragma once
// Small helpers shared by the document screens.
#include <QColor>
#include <QPixmap>
#include <QString>

namespace kwantel::documents {

// An icon of core/icons that points somewhere (an arrow, send), turned to
// point the other way while the interface is right to left.
QPixmap directedPixmap(const QString& name, const QColor& color, int size);

// The message for a service answer that lacks what the screen needs.
QString unexpectedAnswer();

} // namespace kwantel::documents
