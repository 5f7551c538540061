// The organisation's store of received files ("evidence"): trial balances,
// bank statements, tax letters and the like, shared by the documents page,
// the rent deposit check and the handover.
#include "evidence_area.h"
#include "files.h"
#include "router.h"

#include <QCryptographicHash>

namespace localservice {

namespace {

httpkit::Response listEvidence(Call& call) {
    const Json& org = call.organization();
    // Starts as an empty array, so an organisation without files gets "items" as [] and not as
    // null.
    Json items = Json::array();
    for (const StoredFile& f : call.area<EvidenceArea>().evidence(org.at("id").get<std::int64_t>()))
        items.push_back(f.record);
    return ok(Json{{"items", items}});
}

// The checks run in order and the first failure is the answer, so nothing is stored until all have
// passed. A new file answers 201, while bytes the organisation already holds answer 200 with the
// earlier record.
httpkit::Response uploadEvidence(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"}); // reviewers only look
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    // The part pointers below point into this list, so it has to stay alive and unchanged until
    // the function returns.
    const QList<httpkit::Part> parts = call.request.parts();
    const httpkit::Part* kindPart = findPart(parts, "kind");
    const httpkit::Part* statusPart = findPart(parts, "status");
    const httpkit::Part* file = findPart(parts, "file");
    const QString kind = kindPart ? QString::fromUtf8(kindPart->body).trimmed() : QString();
    // A status part left out means UNKNOWN, but one sent empty stays empty and fails as
    // INVALID_STATUS. A missing kind has no such default and is refused.
    const QString status =
        statusPart ? QString::fromUtf8(statusPart->body).trimmed() : QStringLiteral("UNKNOWN");
    if (!isEvidenceKind(kind))
        return error(400, "INVALID_KIND");
    if (!isEvidenceStatus(status))
        return error(400, "INVALID_STATUS");
    if (!file || file->fileName.isEmpty())
        return error(400, "FILE_REQUIRED");
    if (file->body.isEmpty())
        return error(400, "EMPTY_FILE");
    // Exactly kMaxFileBytes still passes. CSV has a tighter limit inside evidenceContentType, so a
    // 3 MB CSV gets 415 and not 413.
    if (file->body.size() > kMaxFileBytes)
        return error(413, "FILE_TOO_LARGE");
    const QString fileName = QString::fromUtf8(file->fileName);
    // Decided from the bytes, the file name and the kind. The content type the client declared for
    // the part is not consulted.
    const QByteArray contentType = evidenceContentType(file->body, fileName, kind);
    if (contentType.isEmpty())
        return error(415, "UNSUPPORTED_FILE");

    const QByteArray sha = QCryptographicHash::hash(file->body, QCryptographicHash::Sha256).toHex();
    std::vector<StoredFile>& store = call.area<EvidenceArea>().evidence(orgId);
    // Compares within this organisation only. On a match the stored kind, status and name stay as
    // they were, and no new id is used up.
    for (const StoredFile& f : store) {
        if (f.sha256 == sha) {
            Json answer = f.record;
            answer["duplicate"] = true;
            return ok(answer);
        }
    }
    StoredFile stored;
    stored.bytes = file->body;
    stored.contentType = contentType;
    stored.sha256 = sha;
    stored.storedMs = nowMs();
    stored.record = Json{{"id", call.state.nextId()},
                         {"kind", toStd(kind)},
                         {"status", toStd(status)},
                         {"originalName", toStd(fileName)},
                         {"mime", contentType.toStdString()},
                         {"size", file->body.size()},
                         {"sha256", sha.toStdString()},
                         {"periodStart", nullptr},
                         {"periodEnd", nullptr},
                         {"createdAt", isoNow()}};
    // Copied before the move below empties stored. The duplicate flag goes into the copy alone, so
    // it never shows up in the list or in the stored record.
    Json answer = stored.record;
    answer["duplicate"] = false;
    store.push_back(std::move(stored));
    return ok(answer, 201);
}

httpkit::Response evidenceOriginal(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    const std::int64_t id = call.idParam("evidenceId");
    // Looks through this organisation's files only, so an id that belongs to another organisation
    // gets the same 404 as an unknown one.
    for (const StoredFile& f : call.area<EvidenceArea>().evidence(orgId))
        if (f.record.at("id").get<std::int64_t>() == id)
            return httpkit::Response::bytes(f.bytes, f.contentType);
    return error(404, "NOT_FOUND");
}

} // namespace

void EvidenceArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/handover-evidence", listEvidence);
    router.post("/organizations/{orgId}/handover-evidence", uploadEvidence);
    // The name in braces must match the one evidenceOriginal passes to idParam.
    router.get("/organizations/{orgId}/handover-evidence/{evidenceId}", evidenceOriginal);
}

} // namespace localservice
