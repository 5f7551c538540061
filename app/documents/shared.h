#pragma once
// Small helpers shared by the document screens.
#include "core/task.h"
#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QString>

namespace kwantel {
class Api;
}

namespace kwantel::documents {

// An icon of core/icons that points somewhere (an arrow, send), turned to
// point the other way while the interface is right to left.
QPixmap directedPixmap(const QString& name, const QColor& color, int size);

// Hands `bytes` to the platform's share sheet as a file named `name` (made
// safe first), written to this run's private folder (owner only), where it
// stays until the program ends; ends when the sheet closes. Fails when the
// file cannot be prepared, and when bytes handed on as a PDF (by their type
// or their name) are none.
Task<> shareBytes(QByteArray bytes, QString mimeType, QString name);
// The same for the file at GET `path` (of any size up to the download
// limit), streamed into the private folder rather than held in memory.
// A refusal fails as Api::downloadFile says.
Task<> shareDownload(Api& api, QString path, QString mimeType, QString name);

// What a file that starts with `head` is handed on as (to the share
// sheet, another program, the save panel) under the name `name`, decided by
// that name and those bytes whatever type the service gave it: one named
// "….pdf" or typed as a PDF must start with the PDF signature and goes on
// as "application/pdf"; any other keeps `mimeType`. Throws a Failure with
// notAPdfText() when a file that claims to be a PDF is none. Every road
// that hands a file on asks here first.
QString handedOnType(const QByteArray& head, const QString& mimeType, const QString& name);
// The message when the service sent something else than a PDF.
QString notAPdfText();

// The message when a private file for a document could not be made.
QString notPreparedText();

// The message for a service answer that lacks what the screen needs.
QString unexpectedAnswer();

} // namespace kwantel::documents
