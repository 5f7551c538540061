#pragma once
// What the business records overview shows, read from the service's
// answers: the nine lists it loads, the rows each section lists (capped,
// while the section's title counts every row) and the day whose VAT return
// a filing records. Pure functions of the answers and the current language.
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kwantel::records {

// At most this many rows of a list are shown; the title counts them all.
inline constexpr int kListedRows = 20;
// The latest documents shown under the document groups.
inline constexpr int kLatestDocuments = 5;

// The nine section keys, in the order the page shows them.
const QStringList& sectionKeys();
// The request of section `key` below the organisation's path ("/archive",
// "/vat/2026-12-17", ...), `today` being today's Dutch date.
QString sectionPath(const QString& key, const QString& today);

// One row of a section's list.
struct Row {
    enum class Kind {
        plain,    // title, subtitle and an amount or number at the end
        heading,  // a small heading between rows ("Latest")
        group,    // a document group: opens the archive on that group
        document, // one stored document: opens it in the viewer
    };
    Kind kind = Kind::plain;
    QString title;
    QString subtitle;
    // Shown at the end, always left to right; may be empty.
    QString trailing;
    // The subtitle's most lines (a document's date line takes one).
    int subtitleLines = 2;
    // A group row's group code.
    QString group;
    // A document row's archive item, handed to the viewer as it is.
    Json document;
};

// The elements of a list answer that are objects, in order; anything other
// than a list gives none.
QList<const Json*> objectRows(const Json& answer);
// The number a section's title shows: every row of the answer (for the
// archive: every item).
int titleCount(const QString& key, const Json& answer);

// The document groups with documents, then "Latest" and the newest items.
QList<Row> documentRows(const Json& archive);
// Whether the archive answer has at least one item ("Open all documents").
bool hasDocuments(const Json& archive);
QList<Row> salesRows(const Json& salesDays);
QList<Row> bankRows(const Json& transactions);
// The block reasons that at least one entry carries, in the fixed order
// MULTIPLE_ACCOUNTS, ACCOUNT_NOT_IDENTIFIED, MIXED_ACCOUNT_IDENTITIES.
QStringList blockReasons(const Json& transactions);
// The warning shown for a block reason.
QString blockReasonText(const QString& reason);
// The rows of "supplierInvoices", "customerInvoices", "supplierRefunds" and
// "customerRefunds".
QList<Row> openItemRows(const QString& key, const Json& items);
// Revenue, expenses and the result; none when the answer is no object.
QList<Row> resultRows(const Json& summary);

// The last day of the quarter before the one starting on `start`
// ("YYYY-MM-DD"), counted in calendar days; nothing when `start` is not such
// a date.
std::optional<QString> previousQuarterDay(const QString& start);

} // namespace kwantel::records
