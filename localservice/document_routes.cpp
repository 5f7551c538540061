// Stored documents: invoice photos from the chat and uploaded files, with
// their originals, seeded with the read documents of documents.json. A fresh
// upload is "being read" for the reading delay.
#include "documents_area.h"
#include "files.h"
#include "json_fields.h"
#include "router.h"

#include <QCryptographicHash>

#include <algorithm>

namespace localservice {

namespace {

// The role, the organisation and the file are checked before an id is taken or anything is stored,
// so a refused upload leaves no trace in the list. A file of exactly kMaxFileBytes is still
// accepted.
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
    // The type recognised from the bytes wins over the one the client states. The client's is used
    // only when the bytes are not recognised, and the general binary type when it stated none.
    QByteArray contentType = sniffBinary(file->body);
    if (contentType.isEmpty())
        contentType =
            file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType;
    // The workflow comes from the query string, not from a part of the form.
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
    // The state written here is only a start value: documentRecord replaces it with one worked out
    // from the clock.
    stored.record =
        Json{{"id", call.state.nextId()}, {"original_name", toStd(name)}, {"mime", contentType.toStdString()},
             {"size", file->body.size()}, {"workflow", toStd(workflow)},  {"ai_state", "PROCESSING"},
             {"created_at", isoNow()}};
    // The answer must be built before the next line, which moves the file's contents into the
    // list.
    const Json answer = call.area<DocumentsArea>().documentRecord(stored);
    call.area<DocumentsArea>().documents(orgId).push_back(std::move(stored));
    return ok(answer, 201);
}

httpkit::Response listDocuments(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    std::vector<Json> records;
    // Works on copies, so the sorting below leaves the stored order alone.
    for (const StoredFile& f : call.area<DocumentsArea>().documents(orgId))
        records.push_back(call.area<DocumentsArea>().documentRecord(f));
    // Newest first; ISO times sort as text.
    std::stable_sort(records.begin(), records.end(), [](const Json& a, const Json& b) {
        // The conditional yields a temporary, which the const reference keeps alive until the
        // comparison ends.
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
    const StoredFile* f = call.area<DocumentsArea>().document(orgId, call.idParam("docId"));
    if (!f)
        return error(404, "NOT_FOUND");
    return httpkit::Response::bytes(f->bytes, f->contentType);
}

} // namespace

// A seed file that is not an array counts as an empty one: nothing is added and the seeding still
// succeeds.
bool DocumentsArea::seed(const QDir& dir, QString* error) {
    Json seeded;
    if (!readSeedFile(dir, "documents.json", &seeded, error, Seed::Optional))
        return false;
    for (const Json& d : seeded.is_array() ? seeded : Json::array()) {
        StoredFile file;
        // "base64" goes first; the plain "text" is used only when decoding gives no bytes.
        file.bytes = QByteArray::fromBase64(QByteArray::fromStdString(fields::text(d, "base64")));
        if (file.bytes.isEmpty())
            file.bytes = QByteArray::fromStdString(fields::text(d, "text"));
        file.contentType = QByteArray::fromStdString(fields::text(d, "mime"));
        file.sha256 = QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex();
        file.storedMs = 0; // read long ago
        file.record = Json{{"id", state().nextId()},
                           {"original_name", fields::text(d, "original_name")},
                           {"mime", fields::text(d, "mime")},
                           {"size", file.bytes.size()},
                           {"workflow", "upload"},
                           {"ai_state", "READY_FOR_REVIEW"},
                           {"created_at", fields::text(d, "created_at")}};
        // The reading travels inside the stored record. documentRecord takes it out of list
        // answers, while the review gets the StoredFile itself and can still reach it.
        if (d.contains("reading"))
            file.record["reading"] = d["reading"];
        documents_[fields::integer(d, "organization")].push_back(std::move(file));
    }
    return true;
}

void DocumentsArea::addRoutes(Router& router) {
    router.get("/organizations/{orgId}/documents", listDocuments);
    router.post("/organizations/{orgId}/documents", uploadDocument);
    router.get("/organizations/{orgId}/documents/{docId}", documentOriginal);
    addConversationRoutes(router);
    addBookingRoutes(router);
}

// The pointer leads into the organisation's vector, so adding a document there may invalidate it;
// use it before the next upload is stored. Asking for an organisation without documents creates an
// empty list and returns null.
StoredFile* DocumentsArea::document(std::int64_t orgId, std::int64_t id) {
    for (StoredFile& f : documents_[orgId])
        if (fields::integer(f.record, "id") == id)
            return &f;
    return nullptr;
}

// Worked out on each call, so no timer has to change a record. With a delay of 5000 ms and a file
// stored at 20000, it is still processing at 24999 and ready at 25000.
std::string DocumentsArea::readingState(const StoredFile& file) const {
    return nowMs() - file.storedMs < state().options().readingDelayMs ? "PROCESSING" : "READY_FOR_REVIEW";
}

// Changes a copy: the stored record keeps its reading for the review.
Json DocumentsArea::documentRecord(const StoredFile& file) const {
    Json record = file.record;
    record["ai_state"] = readingState(file);
    record.erase("reading");
    return record;
}

// The first access stores an empty array. A plain map lookup would create a null value instead,
// and an empty list would then be answered as null.
Json& DocumentsArea::conversations(std::int64_t orgId) {
    return conversations_.try_emplace(orgId, Json::array()).first->second;
}

Json& DocumentsArea::invoices(std::int64_t orgId) {
    return invoices_.try_emplace(orgId, Json::array()).first->second;
}

Json& DocumentsArea::journals(std::int64_t orgId) {
    return journals_.try_emplace(orgId, Json::array()).first->second;
}

// Passes on to the area, so code that only has the State works on the same list and not on a
// second one.
Json& State::invoices(std::int64_t orgId) {
    return area<DocumentsArea>().invoices(orgId);
}

Json& State::journals(std::int64_t orgId) {
    return area<DocumentsArea>().journals(orgId);
}

} // namespace localservice
