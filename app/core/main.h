#pragma once
// Shared formats: money, the Dutch civil date, the service's error code and
// the rules for received evidence files.
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kwantel::main {

// Cents as "€1234,56" ("-€12,34" when negative); "—" for anything that is not
// a whole number (a fraction, 12.0, a text that is no integer, nothing).
QString euro(const Json& value);
QString euro(std::int64_t cents);

// Today's date, "YYYY-MM-DD", in Dutch civil time, whatever the computer's
// time zone. `nowUtc` is for tests.
QString amsterdamToday();
QString amsterdamToday(const QDateTime& nowUtc);
// 2 in Dutch summer time, 1 otherwise.
int amsterdamOffsetHours(const QDateTime& nowUtc);

// The "message" text of an error answer, or an empty text.
QString serverCode(const QByteArray& text);

inline constexpr qint64 kMaxEvidenceBytes = 10'485'760;
inline constexpr qint64 kMaxCsvEvidenceBytes = 2'097'152;

bool allowsXmlEvidence(const QString& kind);
bool allowsCsvEvidence(const QString& kind);
bool supportedHandoverFile(const QByteArray& bytes, const QString& fileName, const QString& kind);

} // namespace kwantel::main
