// Stored documents: invoice photos from the chat and uploaded files, with
// their originals. A fresh upload is "being read" for the reading delay.
#include "files.h"
#include "router.h"

#include <QCryptographicHash>

#include <algorithm>

namespace localservice {

namespace {

httpkit::Response uploadDocument(Call& call) {
    call.requireRole({"OWNER", "MANAGER", "DATA_ENTRY"});
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    const QList<httpkit::Part> parts = call.request.parts();
    const httpkit::Part* file = findPart(parts, "file");
    if (!file)
        return error(400, "FILE_REQUIRED");
    if (file->body.isEmpty())
        return error(400, "EMPTY_FILE");
    if (file->body.size() > kMaxFileBytes)
        return error(413, "FILE_TOO_LARGE");
    QByteArray contentType = sniffBinary(file->body);
    if (contentType.isEmpty())
        contentType =
            file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType;
    QString workflow = call.request.query.queryItemValue(QStringLiteral("workflow"));
    if (workflow.isEmpty())
        workflow = QStringLiteral("upload");

    StoredFile stored;
    stored.bytes = file->body;
    stored.contentType = contentType;
    stored.sha256 = QCryptographicHash::hash(file->body, QCryptographicHash::Sha256).toHex();
    stored.storedMs = nowMs();
    const QString name =
        file->fileName.isEmpty() ? QStringLiteral("document") : QString::fromUtf8(file->fileName);
    stored.record =
        Json{{"id", call.state.nextId()}, {"original_name", toStd(name)}, {"mime", contentType.toStdString()},
             {"size", file->body.size()}, {"workflow", toStd(workflow)},  {"ai_state", "PROCESSING"},
             {"created_at", isoNow()}};
    const Json answer = call.state.documentRecord(stored);
    call.state.documents(orgId).push_back(std::move(stored));
    return ok(answer, 201);
}

httpkit::Response listDocuments(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    std::vector<Json> records;
    for (const StoredFile& f : call.state.documents(orgId))
        records.push_back(call.state.documentRecord(f));
    // Newest first; ISO times sort as text.
    std::stable_sort(records.begin(), records.end(), [](const Json& a, const Json& b) {
        const Json& left = a.contains("created_at") ? a.at("created_at") : Json();
        const Json& right = b.contains("created_at") ? b.at("created_at") : Json();
        return left.is_string() && right.is_string() && left.get<std::string>() > right.get<std::string>();
    });
    Json list = Json::array();
    for (Json& r : records)
        list.push_back(std::move(r));
    return ok(list);
}

httpkit::Response documentOriginal(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    const StoredFile* f = call.state.document(orgId, call.idParam("docId"));
    if (!f)
        return error(404, "NOT_FOUND");
    return httpkit::Response::bytes(f->bytes, f->contentType);
}

} // namespace

void registerDocumentRoutes(Router& router) {
    router.get("/organizations/{orgId}/documents", listDocuments);
    router.post("/organizations/{orgId}/documents", uploadDocument);
    router.get("/organizations/{orgId}/documents/{docId}", documentOriginal);
}

} // namespace localservice
