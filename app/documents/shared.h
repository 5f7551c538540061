#pragma once
// Small helpers shared by the document screens.
#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QPixmap>
#include <QString>

namespace kwantel::documents {

// An icon of core/icons that points somewhere (an arrow, send), turned to
// point the other way while the interface is right to left.
QPixmap directedPixmap(const QString& name, const QColor& color, int size);

// Hands `bytes` to the platform's share sheet as a file named `name` (made
// safe first), written to this run's private folder (owner only), where it
// stays until the program ends; ends when the sheet closes. Fails when the
// file cannot be prepared.
QCoro::Task<> shareBytes(QByteArray bytes, QString mimeType, QString name);

// The message for a service answer that lacks what the screen needs.
QString unexpectedAnswer();

} // namespace kwantel::documents
