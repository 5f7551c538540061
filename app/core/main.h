#pragma once
// Shared formats: money, the Dutch civil date, the service's error code and
// the rules for received evidence files.
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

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
// The media type told by the leading bytes: "application/pdf" for the PDF
// signature, "image/png" and "image/jpeg" for the PNG and JPEG starts; empty
// for anything else, whatever the file claims to be.
QString signatureType(const QByteArray& bytes);

// A typed euro amount ("12,5", " 7.05 ", "12") as integer cents; nothing for
// anything else (a sign, thousands separators, three decimals, an empty text,
// or more whole euros than fit).
std::optional<std::int64_t> cents(const QString& text);

// An invoice date as printed ("3-1-2025", "03/01/2025", "3 januari 2025",
// "januari 2025 3") as "YYYY-MM-DD"; any text it cannot read, or a date that
// does not exist, comes back exactly as given.
QString normalizeInvoiceDateText(const QString& text);

// The VAT rate in percent that a purchase VAT treatment charges on the
// invoice (reverse charges: 0), or nothing for an unknown treatment.
std::optional<int> purchaseVatRate(const QString& taxCode);
// Whether `vatCents` is the VAT of `netCents` at the treatment's rate,
// rounded half up to whole cents. An unknown treatment never matches.
bool reviewVatMatches(std::int64_t netCents, std::int64_t vatCents, const QString& taxCode);

// A file name from the service or the user made safe to save, share or
// write to a temporary file: "/", "\", ":" and control or format characters
// become "_", blanks around it go, and it is cut to at most 120 characters
// (keeping its extension). An empty result, "." or ".." gives `fallback`.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("document"));

// Keeps an amount or another left-to-right run in its order while the
// interface is right to left (U+2066 ... U+2069); unchanged otherwise.
QString isolateLtr(const QString& text);
// The same isolation in every interface direction, for a run whose text is
// also read outside this interface's direction (a date, an e-mail address or
// an amount in a sentence of another language, a label that is compared).
QString isolateLtrAlways(const QString& text);

} // namespace kwantel::main
