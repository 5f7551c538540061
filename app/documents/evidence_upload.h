#pragma once
// Received files by kind: the label of a kind, the kinds of the documents
// page with the kind each is uploaded and counted under, and the pick and
// upload of one evidence file.
#include "core/json.h"
#include "platform/platform.h"

#include "core/task.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kwantel {

class Api;

namespace home_tiles {

// "Belastingdienst letters", "Previous VAT returns", ...; "Other paperwork"
// for every other code.
QString evidenceTitle(const QString& code);

// Picks one file (or, with `camera`, one photo), uploads it as evidence of
// `kind` and says the outcome in the message area of `context`; calls
// `reload` after a successful upload.
Task<> addEvidence(QWidget* context, Api& api, QString orgId, QString kind, std::function<void()> reload,
                   bool camera = false);

} // namespace home_tiles

namespace documents {

// The kinds of the documents page, in order.
QStringList documentKinds();
// The kind under which files of a page kind are uploaded and counted.
QString uploadKind(const QString& code);
// How many received files (evidence items) count for a page kind.
int receivedCount(const Json& items, const QString& code);

// The greatest size of a picked file: 2 MB for a CSV of a kind that takes
// CSV, 10 MB otherwise.
qint64 pickLimit(const QString& fileName, const QString& kind);
// Reads a picked file after checking its size against `limit` (before
// anything is read, and again while reading); throws with the upload's own
// texts when it is too large or cannot be read.
QByteArray readPicked(const platform::PickedFile& file, qint64 limit, bool csv);

} // namespace documents
} // namespace kwantel
