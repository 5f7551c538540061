// The document chat: one conversation per language, canned answers to
// questions, attached invoices and the review of their (synthetic) reading.
#include "booking.h"
#include "documents_area.h"
#include "organizations_area.h"
#include "router.h"

#include <QDate>

namespace localservice {

// "en" and "ar" are matched exactly; another value, the empty string included, gets the Dutch
// text, so this function cannot fail on a locale it does not know.
std::string chatText(const std::string& locale, const char* nl, const char* en, const char* ar) {
    return locale == "en" ? en : locale == "ar" ? ar : nl;
}

// Each call takes a new id from the shared state, so messages should be built in the order in
// which they are stored. Callers may leave out the payload; its default is in the declaration.
Json chatMessage(State& state, const char* role, const std::string& body, Json payload) {
    return Json{{"id", state.nextId()},
                {"role", role},
                {"body", body},
                {"payload", payload},
                {"created_at", isoNow()}};
}

// Takes an id as a JSON integer or as a string that is a whole number: 12 and "12" both give 12.
// Null, 1.5 and "12a" give 0, so the caller can go straight to its lookup.
std::int64_t documentIdOf(const Json& value) {
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_string()) {
        bool ok = false;
        const qlonglong id = fromStd(value.get<std::string>()).toLongLong(&ok);
        return ok ? id : 0;
    }
    return 0;
}

namespace {

std::string today() {
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

std::string yearStart() {
    return QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate).toStdString();
}

// Searches only the conversations of the call's organisation, so an id of another organisation
// ends in the same 404 as an unknown one. The reference points into the stored array: messages
// appended through it are kept, but adding a conversation to that array may invalidate it.
Json& conversation(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    const std::int64_t id = call.idParam("conversationId");
    for (Json& c : call.area<DocumentsArea>().conversations(orgId))
        if (c.at("id").get<std::int64_t>() == id)
            return c;
    throw ApiError{404, "NOT_FOUND"};
}

httpkit::Response listConversations(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    Json list = Json::array();
    // Copies only the head of a conversation; the messages are left to getConversation.
    for (const Json& c : call.area<DocumentsArea>().conversations(orgId))
        list.push_back(
            Json{{"id", c.at("id")}, {"locale", c.at("locale")}, {"created_at", c.at("created_at")}});
    return ok(list);
}

httpkit::Response createConversation(Call& call) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    const std::string locale = call.text("locale");
    // Limits the stored locale to those chatText has a text for, so its Dutch fallback is not
    // reached with an unknown code from here.
    if (locale != "nl" && locale != "en" && locale != "ar")
        return error(400, "INVALID_LOCALE");
    Json c{{"id", call.state.nextId()},
           {"locale", locale},
           {"created_at", isoNow()},
           {"messages", Json::array()}};
    // The greeting goes in before the conversation is stored, so a client never meets one without
    // messages.
    c["messages"].push_back(
        chatMessage(call.state, "assistant",
                    chatText(locale, "Hallo! Vraag naar uw cijfers of fotografeer een factuur.",
                             "Hello! Ask about your figures or photograph an invoice.",
                             "مرحباً! اسأل عن أرقامك أو صوّر فاتورة.")));
    // The array receives a copy. Changes to c after this line would not reach the stored
    // conversation.
    call.area<DocumentsArea>().conversations(orgId).push_back(c);
    return ok(Json{{"id", c.at("id")}, {"locale", locale}}, 201);
}

httpkit::Response getConversation(Call& call) {
    const Json& c = conversation(call);
    return ok(Json{{"id", c.at("id")}, {"locale", c.at("locale")}, {"messages", c.at("messages")}});
}

// Looks for parts of words and ignores case, so "Winstmarge" counts as a mention of "winst". The
// words are read as UTF-8, which the Arabic ones need.
bool mentions(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text.contains(QString::fromUtf8(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// A canned answer: figures for a question about profit, a next step for
// "what is missing", otherwise a short note on what can be asked.
Json answerTo(Call& call, const std::string& locale, const QString& question) {
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    // The order of the tests decides: a question that holds both "profit" and "missing" gets the
    // figures, not the next step.
    if (mentions(question, {"winst", "profit", "ربح", "omzet", "revenue"})) {
        // Stays 0 when the organisation has no overview or the overview lacks the profit field, so
        // the card can be built either way.
        std::int64_t profit = 0;
        if (const Json* overview = call.area<OrganizationsArea>().overview(orgId))
            profit = overview->value("preTaxProfitYearCents", std::int64_t(0));
        // The period runs from 1 January to today, in line with a profit counted over the year so
        // far. The source count and status are fixed values, not computed.
        Json card{
            {"label", chatText(locale, "Winst vóór belasting", "Profit before tax", "الربح قبل الضريبة")},
            {"amountCents", profit},
            {"period", {{"start", yearStart()}, {"end", today()}}},
            {"sourceCount", 37},
            {"status", "INCOMPLETE"}};
        return chatMessage(call.state, "assistant",
                           chatText(locale,
                                    "Dit is uw winst tot nu toe dit jaar, op basis van de geboekte stukken.",
                                    "This is your profit so far this year, based on what has been booked.",
                                    "هذا ربحك حتى الآن هذا العام بناءً على ما تم تسجيله."),
                           Json{{"cards", Json::array({card})}});
    }
    if (mentions(question, {"ontbreekt", "missing", "ينقص"})) {
        // One stored document of whatever kind is enough to move the advice from the first photo
        // to the bank statement. The same flag picks the code and the text, so the two agree.
        const bool anyDocument = !call.area<DocumentsArea>().documents(orgId).empty();
        Json next{{"code", anyDocument ? "SEND_BANK_STATEMENT" : "PHOTO_FIRST_INVOICE"}, {"asOf", today()}};
        return chatMessage(call.state, "assistant",
                           anyDocument
                               ? chatText(locale, "Het bankafschrift van vorige maand ontbreekt nog.",
                                          "Last month's bank statement is still missing.",
                                          "كشف الحساب البنكي للشهر الماضي ما زال ناقصاً.")
                               : chatText(locale, "Er is nog geen enkele inkoopfactuur. Begin met een foto.",
                                          "There is no purchase invoice yet. Start with a photo.",
                                          "لا توجد فاتورة شراء بعد. ابدأ بصورة."),
                           Json{{"nextAction", next}});
    }
    return chatMessage(call.state, "assistant",
                       chatText(locale, "Ik kan vragen over winst, btw en ontbrekende stukken beantwoorden.",
                                "I can answer questions about profit, VAT and missing documents.",
                                "يمكنني الإجابة عن أسئلة الربح والضريبة والمستندات الناقصة."));
}

httpkit::Response postMessage(Call& call) {
    Json& c = conversation(call);
    // Trimming comes before the test, so a message of spaces alone is refused as empty and not
    // stored.
    const QString text = fromStd(call.text("message")).trimmed();
    if (text.isEmpty())
        return error(400, "EMPTY_MESSAGE");
    // The reply uses the language the conversation was opened in, whatever language the question
    // is written in.
    const std::string locale = c.at("locale").get<std::string>();
    c["messages"].push_back(chatMessage(call.state, "user", toStd(text)));
    // The reply is made from this one question and the organisation's current data; earlier
    // messages play no part in it.
    c["messages"].push_back(answerTo(call, locale, text));
    return ok(Json{{"ok", true}});
}

// The reply is held back for what is left of the reading delay. With a document stored at 10000 ms
// and a delay of 3000 ms, a call at 11000 waits 2000 ms; a call at 14000 would give -1000, which
// max turns into 0. Seeded documents have a stored time of 0 and so cause no wait.
httpkit::Response attachDocument(Call& call) {
    Json& c = conversation(call);
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    // A missing or unusable id becomes 0 and goes through the same lookup as a real one, so it
    // needs no error branch of its own.
    const std::int64_t docId = documentIdOf(call.body().value("documentId", Json(nullptr)));
    const StoredFile* doc = call.area<DocumentsArea>().document(orgId, docId);
    if (!doc)
        return error(404, "DOCUMENT_NOT_FOUND");
    // The invoice is read while it is attached: the answer comes once the
    // reading is done, so the review opened next shows it.
    call.replyDelayMs =
        int(std::max<std::int64_t>(0, doc->storedMs + call.state.options().readingDelayMs - nowMs()));
    const std::string locale = c.at("locale").get<std::string>();
    // The file name serves as the user's message, with "document" when the record has none. Both
    // messages carry the id as a number, even if the request sent it as a string.
    c["messages"].push_back(chatMessage(call.state, "user", doc->record.value("original_name", "document"),
                                        Json{{"documentId", docId}}));
    c["messages"].push_back(chatMessage(call.state, "assistant",
                                        chatText(locale, "Ik lees de factuur. Controleer daarna de gegevens.",
                                                 "I am reading the invoice. Check the details afterwards.",
                                                 "أقرأ الفاتورة الآن. راجع التفاصيل بعد ذلك."),
                                        Json{{"documentId", docId}}));
    return ok(Json{{"ok", true}});
}

httpkit::Response documentReview(Call& call) {
    conversation(call); // the conversation must exist
    const std::int64_t orgId = call.organization().at("id").get<std::int64_t>();
    // The search covers the organisation's documents; the conversation's messages are not
    // consulted.
    StoredFile* doc = call.area<DocumentsArea>().document(orgId, call.idParam("docId"));
    if (!doc)
        return error(404, "NOT_FOUND");
    return ok(reviewOf(call.area<DocumentsArea>(), orgId, *doc));
}

} // namespace

// The names in braces must stay equal to those the handlers pass to idParam, here "conversationId"
// and "docId".
void addConversationRoutes(Router& router) {
    router.get("/organizations/{orgId}/conversations", listConversations);
    router.post("/organizations/{orgId}/conversations", createConversation);
    router.get("/organizations/{orgId}/conversations/{conversationId}", getConversation);
    router.post("/organizations/{orgId}/conversations/{conversationId}/messages", postMessage);
    router.post("/organizations/{orgId}/conversations/{conversationId}/attachments", attachDocument);
    router.get("/organizations/{orgId}/conversations/{conversationId}/documents/{docId}/review",
               documentReview);
}

} // namespace localservice
