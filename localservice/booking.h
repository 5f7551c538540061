#pragma once
// The booking of the chat's documents: their (synthetic) reading, the
// booking proposal, purchase invoices, draft journals and their approval.
// Shared by the conversation routes and the booking routes.
#include "documents_area.h"
#include "state.h"

namespace localservice {

// One text in a conversation's language ("nl", "en" or "ar").
std::string chatText(const std::string& locale, const char* nl, const char* en, const char* ar);
// A new message of a conversation.
Json chatMessage(State& state, const char* role, const std::string& body, Json payload = nullptr);
// A document id sent as a number or as its text; 0 when it is neither.
std::int64_t documentIdOf(const Json& value);

// The reading of a document: seeded with it, or a plausible invoice.
Json readingOf(const StoredFile& doc);
// The review of a document in the chat: its reading with the proposal, the
// purchase invoice and journal once made, and the revision an approval
// must name.
Json reviewOf(DocumentsArea& books, std::int64_t orgId, StoredFile& doc);

} // namespace localservice
