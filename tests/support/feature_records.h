#pragma once
// The records that the registered features are opened with (their
// context's options), read from the service: a stored document for the
// viewer, an employee for the employee page and the hours sheet, a VAT
// return for the filing guide.
#include "core/api.h"
#include "core/json.h"
#include "support/run_task.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>

namespace testing {

// Every object below `j` that has `key`.
inline void objectsWith(const kwantel::Json& j, const char* key, QList<kwantel::Json>& out) {
    if (j.is_object() && j.contains(key))
        out.append(j);
    if (j.is_object() || j.is_array())
        for (const auto& child : j)
            objectsWith(child, key, out);
}

// The options "document", "employee", "vatReturn" and "storedDocument" (each
// a record as JSON text) of organisation `orgId`; `pick(n)` chooses one of
// the `n` records found (the first when not given). A record the service
// does not give is left out.
inline QVariantMap featureRecords(kwantel::Api& api, const QString& orgId,
                                  const std::function<int(int)>& pick = {}) {
    QVariantMap out;
    const QString root = kwantel::Api::organizationPath(orgId);
    const auto take = [&](const QString& path, const char* key, const char* option) {
        try {
            QList<kwantel::Json> found;
            objectsWith(runTask(api.request(path)), key, found);
            if (!found.isEmpty())
                out.insert(QString::fromLatin1(option), QString::fromUtf8(kwantel::json::dump(
                                                            found.at(pick ? pick(int(found.size())) : 0))));
        } catch (const std::exception&) {
        }
    };
    take(root + QStringLiteral("/archive"), "path", "document");
    take(root + QStringLiteral("/staff/employees"), "id", "employee");
    take(root + QStringLiteral("/vat/2025-03-31"), "id", "vatReturn");
    take(root + QStringLiteral("/documents"), "id", "storedDocument");
    return out;
}

} // namespace testing
