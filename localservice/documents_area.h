#pragma once
// Documents and what is made of them: stored documents and their originals
// (document_routes.cpp), the document chat (conversation_routes.cpp) and the
// booking of purchase invoices from it (booking_routes.cpp). Seeds the read
// documents of documents.json.
#include "area.h"
#include "files.h"
#include "state.h"

#include <map>
#include <vector>

namespace localservice {

class DocumentsArea : public Area {
  public:
    using Area::Area;
    bool seed(const QDir& dataDir, QString* error) override;
    void addRoutes(Router& router) override;

    std::vector<StoredFile>& documents(std::int64_t orgId) { return documents_[orgId]; }
    StoredFile* document(std::int64_t orgId, std::int64_t id);
    // "PROCESSING" while the stand-in is still "reading" a fresh upload (the
    // reading delay), "READY_FOR_REVIEW" afterwards.
    std::string readingState(const StoredFile& file) const;
    // The document's record with its current reading state.
    Json documentRecord(const StoredFile& file) const;

    // Conversations of the document chat, per organisation.
    Json& conversations(std::int64_t orgId);
    // Purchase invoices and their journals, per organisation.
    Json& invoices(std::int64_t orgId);
    Json& journals(std::int64_t orgId);

  private:
    std::map<std::int64_t, std::vector<StoredFile>> documents_;
    std::map<std::int64_t, Json> conversations_;
    std::map<std::int64_t, Json> invoices_;
    std::map<std::int64_t, Json> journals_;
};

// The chat and booking routes, added by DocumentsArea.
void addConversationRoutes(Router& router);
void addBookingRoutes(Router& router);

} // namespace localservice
