#pragma once
// Checks on uploaded files shared by the evidence store and the documents.
#include "httpkit.h"

#include <QByteArray>
#include <QString>

namespace localservice {

inline constexpr qsizetype kMaxFileBytes = 10'485'760;
inline constexpr qsizetype kMaxCsvBytes = 2'097'152;

// The content type told by the leading bytes (PDF, PNG, JPEG), else empty.
QByteArray sniffBinary(const QByteArray& bytes);

// The evidence rules: the content type under which an evidence file of this
// kind is kept, or empty when the file is refused.
QByteArray evidenceContentType(const QByteArray& bytes, const QString& fileName, const QString& kind);
bool isEvidenceKind(const QString& kind);
bool isEvidenceStatus(const QString& status);

// The first part of a multipart body with that name, or null.
const httpkit::Part* findPart(const QList<httpkit::Part>& parts, const QByteArray& name);

} // namespace localservice
