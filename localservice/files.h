#pragma once
// Uploaded files and the checks on them, shared by the evidence store, the
// documents and the export.
#include "httpkit.h"
#include "state.h"

#include <QByteArray>
#include <QString>

namespace localservice {

// An uploaded file: its JSON record as the service lists it and its bytes.
struct StoredFile {
    Json record;
    QByteArray bytes;
    QByteArray contentType;
    QByteArray sha256;
    std::int64_t storedMs = 0;
    // The chat's booking of a document: its review revision, a rejected
    // proposal, the purchase invoice made from it.
    Json booking = Json::object();
};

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
