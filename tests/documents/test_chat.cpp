// The document chat against the fake service: the conversation of the
// interface language, questions, next-step cards, the invoice capture with
// its consent and size limit, the road from a photo to a posted booking, a
// chat closed while a request is under way, and the cost of a long chat.
#include "core/api.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "documents/chat.h"
#include "documents/chat_list.h"
#include "documents/documents_support.h"
#include "documents/invoice_review.h"
#include "handover/handover.h"
#include "support/bench.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>

using namespace kwantel;
using namespace doctest;
using documents::Piece;

namespace {

// Expected as it stands, without the "Exception: " that the texts of failed requests carry in
// these tests.
const QString kUnavailable =
    QStringLiteral("Invoice reading is temporarily unavailable. Please try again later.");

// Builds an assistant message whose payload holds one next step. The nested braces become JSON
// objects because each inner pair starts with a string. The date in asOf comes back in the step
// note that nextStepCards() compares, so the two change together.
Json stepMessage(const char* code) {
    return Json{{"role", "assistant"},
                {"body", "There is no purchase invoice yet."},
                {"payload", {{"nextAction", {{"code", code}, {"asOf", "2026-02-01"}}}}}};
}

// Where `needle` starts, from the left, in a painted paragraph.
qreal leftOf(const QTextLayout* layout, const QString& needle) {
    // Only the first occurrence is looked up, so a needle has to be chosen such that its first
    // match is the wanted one.
    const int at = layout->text().indexOf(needle);
    // A text that is not there gives -1, which is to the left of everything. A caller that
    // compares two positions must first know that both texts were found.
    if (at < 0)
        return -1;
    // One text can be split over several glyph runs, for example by a change of font or direction.
    // Their rectangles are united, so the result is the leftmost painted edge, whatever the order
    // of the characters in the string.
    QRectF r;
    for (const QGlyphRun& run : layout->glyphRuns(at, int(needle.size())))
        r |= run.boundingRect();
    return r.left();
}

// One conversation for every language, so that a switch keeps it.
void scriptSharedConversation(testing::FakeService& service, const Json& messages) {
    // The chat looks its conversation up by language; with id 7 under all three locales, the
    // requests go to the same path whichever language is set.
    service.onJson("GET", kRoot + QStringLiteral("/conversations"),
                   Json::array({Json{{"id", 7}, {"locale", "nl"}}, Json{{"id", 7}, {"locale", "en"}},
                                Json{{"id", 7}, {"locale", "ar"}}}));
    service.onJson("GET", kConversation, Json{{"id", 7}, {"messages", messages}});
}

// The language as the root sets it: the texts and the direction.
void useLanguage(QWidget* window, AppLanguage language) {
    // Arabic is the one language here that is laid out from right to left.
    const Qt::LayoutDirection direction = language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
    l10n::appLanguage().set(language);
    // The application's direction outlives the window, and ChatFixture::tearDown() puts it back to
    // left-to-right for the next test. The window's own direction is passed on to its child
    // widgets, the chat's list among them.
    QGuiApplication::setLayoutDirection(direction);
    window->setLayoutDirection(direction);
}

} // namespace

// Each test gets a fresh service, client and navigation stack from init() and loses them in
// cleanup(). A test first scripts the answers, then opens the chat, because the chat sends
// requests as soon as it opens. Answers arrive through the event loop, so results are awaited with
// the WAIT_ macros. A check that something did not happen comes after settle() or after a later
// request has come back.
class ChatTest : public QObject {
    Q_OBJECT
    ChatFixture f;

  private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // scriptConversation() lists conversation 3 for Dutch and 7 for English. The chat must take 7,
    // load its messages once and create nothing. The number 7 of the answer is kept as the text
    // "7".
    void usesTheConversationOfTheLanguage() {
        scriptConversation(*f.service, {Json::array()});
        f.open();
        WAIT_COMPARE(f.chat->conversationId(), std::optional<QString>(QStringLiteral("7")));
        // The id can be known before the messages are asked for, so this request is awaited on its
        // own.
        WAIT_COMPARE(f.service->count("GET", kConversation), 1);
        QCOMPARE(f.service->count("POST", kRoot + QStringLiteral("/conversations")), 0);
        QVERIFY(f.chat->findChild<QPushButton*>(QStringLiteral("whatIsMissing"))->isEnabled());
    }

    // The list holds a Dutch conversation only, so an Arabic chat has to create its own and then
    // load it under the id that the creation returned, 9.
    void createsAConversationForANewLanguage() {
        // Set before the chat opens, since the chat takes the language for its conversation at
        // that moment.
        l10n::appLanguage().set(AppLanguage::ar);
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations"),
                          Json::array({Json{{"id", 3}, {"locale", "nl"}}}));
        f.service->onJson("POST", kRoot + QStringLiteral("/conversations"), Json{{"id", 9}, {"locale", "ar"}},
                          201);
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations/9"),
                          Json{{"messages", Json::array()}});
        f.open();
        WAIT_COMPARE(f.chat->conversationId(), std::optional<QString>(QStringLiteral("9")));
        const auto posts = f.service->requestsTo("POST", kRoot + QStringLiteral("/conversations"));
        QCOMPARE(posts.size(), 1);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments; the same goes for the other Json values compared this way.
        QCOMPARE(posts.at(0).json, (Json{{"locale", "ar"}}));
        // The language is read once: a later change keeps this conversation.
        l10n::appLanguage().set(AppLanguage::en);
        WAIT_COMPARE(f.service->count("GET", kRoot + QStringLiteral("/conversations/9")), 1);
        QCOMPARE(f.chat->conversationId(), std::optional<QString>(QStringLiteral("9")));
    }

    // When the list of conversations fails there is no conversation to send anything to. The test
    // tries the question field and the camera and expects neither to cause a request.
    void failedOpeningKeepsTheChatInert() {
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations"), Json{{"message", "NOPE"}}, 500);
        f.open();
        WAIT_COMPARE(f.chat->errorText(), QStringLiteral("Exception: Action failed (500)"));
        QVERIFY(!f.chat->findChild<QPushButton*>(QStringLiteral("whatIsMissing"))->isEnabled());
        QTest::keyClicks(f.question(), QStringLiteral("Hello"));
        QTest::keyClick(f.question(), Qt::Key_Return);
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        settle();
        // The whole log is compared instead of a few counts, so a request to any other path, such
        // as /config from the camera button, fails the test as well.
        QCOMPARE(f.service->log(),
                 QStringList{QStringLiteral("GET ") + kRoot + QStringLiteral("/conversations")});
    }

    void attachesOnlyWhenNoMessageRefersToTheDocument_data() {
        QTest::addColumn<bool>("referenced");
        QTest::newRow("already referenced") << true;
        QTest::newRow("not referenced yet") << false;
    }
    // A chat opened for document 55 attaches it only if no loaded message names it. If one does,
    // the review is asked for straight after the messages; if not, the attachment and a reload
    // come in between.
    void attachesOnlyWhenNoMessageRefersToTheDocument() {
        QFETCH(bool, referenced);
        const Json withDocument =
            Json::array({Json{{"role", "user"}, {"body", "invoice.jpg"}, {"payload", {{"documentId", 55}}}}});
        // The first answer depends on the row. The second, in which the document is named, is what
        // the reload after the attachment gets; the referenced row never asks for it.
        scriptConversation(*f.service, {referenced ? withDocument : Json::array(), withDocument});
        f.service->onJson("POST", kConversation + QStringLiteral("/attachments"), Json{{"ok", true}});
        f.service->onJson("GET", reviewPath(), review(proposed()));
        f.open(organization(), ChatOptions{false, QStringLiteral("55"), std::nullopt});
        WAIT_VERIFY(f.chat->review());
        QCOMPARE(f.chat->review()->key(), QStringLiteral("55"));
        // bookingLog() leaves out the requests for the reader, the accounts and the image that the
        // review card makes at its start, so the list holds just the steps whose order matters
        // here.
        QStringList expected = {QStringLiteral("GET ") + kRoot + QStringLiteral("/conversations"),
                                QStringLiteral("GET ") + kConversation};
        if (!referenced)
            expected << QStringLiteral("POST ") + kConversation + QStringLiteral("/attachments")
                     << QStringLiteral("GET ") + kConversation;
        expected << QStringLiteral("GET ") + reviewPath();
        QCOMPARE(bookingLog(*f.service), expected);
        // The id goes out as the text "55", just as the options gave it. After an upload it is the
        // number 55 from the service's answer, see photoToPostedBooking(); JSON holds the two for
        // different values.
        if (!referenced)
            QCOMPARE(f.service->requestsTo("POST", kConversation + QStringLiteral("/attachments")).at(0).json,
                     (Json{{"documentId", "55"}}));
    }

    // Only an object whose aiProvider is "openai" lets the capture go on. The last two rows
    // contain that word but in an array and as a bare text, so a reader that searched the answer
    // instead of checking its shape would fail here.
    void readerOtherThanOpenAiNeverOpensThePicker_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::newRow("another reader") << QByteArray(R"({"aiProvider":"tesseract"})");
        QTest::newRow("no reader") << QByteArray(R"({"aiProvider":null})");
        QTest::newRow("not a map") << QByteArray(R"(["openai"])");
        QTest::newRow("a bare text") << QByteArray(R"("openai")");
    }
    void readerOtherThanOpenAiNeverOpensThePicker() {
        QFETCH(QByteArray, config);
        scriptConversation(*f.service, {Json::array()});
        // Sent as raw bytes, so that answers which are not objects reach the client exactly as the
        // row gives them.
        f.service->on("GET", QStringLiteral("/config"), httpkit::Response::json(config));
        // A photo is ready in the picker, so that a capture that went on by mistake would have
        // something to upload and be noticed.
        testing::picker().files.append(photo(f.dir));
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        WAIT_COMPARE(f.chat->errorText(), kUnavailable);
        // The reader is checked before the user is asked for anything: no consent, no picker and
        // no upload.
        QVERIFY(!consentDialog(f.nav.get()));
        QVERIFY(testing::picker().imageRequests.isEmpty());
        QCOMPARE(f.service->count("POST", kRoot + QStringLiteral("/documents")), 0);
    }

    // A configuration that cannot be read is told apart from one that names another reader: the
    // text gives the status 503, not the message in kUnavailable. The picker stays closed in both
    // cases.
    void failingReaderConfigurationShowsItsText() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("GET", QStringLiteral("/config"), Json{{"message", "DOWN"}}, 503);
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("galleryButton"), Qt::LeftButton);
        WAIT_COMPARE(f.chat->errorText(), QStringLiteral("Exception: Action failed (503)"));
        QVERIFY(testing::picker().imageRequests.isEmpty());
    }

    // Goes through the camera button three times: refused, dismissed and agreed. A refusal is no
    // error, leaves the chat free for the next try and is not remembered, and only the third round
    // may reach the picker.
    void consentIsAskedEveryTime() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Cancel")));
        // The dialog has to be gone before the next round, or consentDialog() could find the old
        // one and answer it again.
        WAIT_VERIFY(!consentDialog(f.nav.get()));
        settle();
        QVERIFY(testing::picker().imageRequests.isEmpty());
        QVERIFY(f.chat->errorText().isEmpty());
        QVERIFY(!f.chat->busy());

        // Dismissed with Esc: the same.
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        WAIT_VERIFY(consentDialog(f.nav.get()));
        QTest::keyClick(consentDialog(f.nav.get()), Qt::Key_Escape);
        WAIT_VERIFY(!consentDialog(f.nav.get()));
        settle();
        QVERIFY(testing::picker().imageRequests.isEmpty());

        // Asked again, and a yes opens the picker (nothing picked: no message).
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Agree and continue")));
        WAIT_COMPARE(testing::picker().imageRequests.size(), 1);
        QCOMPARE(testing::picker().imageRequests.at(0), std::make_pair(2200, 85));
        settle();
        QVERIFY(f.chat->errorText().isEmpty());
        QCOMPARE(f.service->count("POST", kRoot + QStringLiteral("/documents")), 0);
        // One reading for each of the three clicks: the reader's state is asked again every time,
        // even after a refusal.
        QCOMPARE(f.service->count("GET", QStringLiteral("/config")), 3);
    }

    // The limit is 10 × 1024 × 1024 = 10,485,760 bytes and is itself still allowed. The rows stand
    // on both sides of it, so that a change from "larger than" to "at least" is caught.
    void imageSizeLimit_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("exactly the limit") << qint64(10'485'760) << true;
        QTest::newRow("one byte more") << qint64(10'485'761) << false;
    }
    // Both rows script the whole road up to the review. In the refused row it is therefore the
    // size check that stops the photo, not an answer the service lacks.
    void imageSizeLimit() {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/documents"), Json{{"id", 55}}, 201);
        f.service->onJson("POST", kConversation + QStringLiteral("/attachments"), Json{{"ok", true}});
        f.service->onJson("GET", reviewPath(), review());
        testing::picker().files.append(photo(f.dir, size));
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Agree and continue")));
        if (sent) {
            // The review appears only after the upload, the attachment and the reload, so the
            // recorded upload is complete by now.
            WAIT_VERIFY(f.chat->review());
            const auto uploads = f.service->requestsTo("POST", kRoot + QStringLiteral("/documents"));
            QCOMPARE(uploads.size(), 1);
            // The same number of bytes arrives as the file has on disk: the photo is sent as
            // picked, without being shrunk to fit.
            QCOMPARE(uploads.at(0).part("file")->body.size(), size);
            QVERIFY(f.chat->errorText().isEmpty());
        } else {
            WAIT_COMPARE(f.chat->errorText(), QStringLiteral("Exception: The image is larger than 10 MB"));
            // The size is checked on the device; nothing of a photo that is too large goes to the
            // service.
            QCOMPARE(f.service->count("POST", kRoot + QStringLiteral("/documents")), 0);
        }
        // Both outcomes must release the chat, or a refused photo would leave the camera button
        // disabled for good.
        WAIT_VERIFY(!f.chat->busy());
        QVERIFY(f.button("cameraButton")->isEnabled());
    }

    // A failed upload has its own text, unlike the general "Action failed" of other requests. The
    // capture ends there: nothing is attached, because there is no document id to attach, and the
    // chat is free again.
    void failedUploadShowsItsText() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/documents"), Json{{"message", "X"}}, 500);
        testing::picker().files.append(photo(f.dir));
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("galleryButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Agree and continue")));
        WAIT_COMPARE(f.chat->errorText(), QStringLiteral("Exception: Invoice upload failed (500)"));
        QCOMPARE(f.service->count("POST", kConversation + QStringLiteral("/attachments")), 0);
        QVERIFY(!f.chat->busy());
    }

    // Covers three ways to ask: the Enter key, the send button and the button with the ready
    // question. Blank text must send nothing, spaces around a question are cut off, and a question
    // that was sent is followed by a reload of the conversation.
    void questionsAreSentTrimmed() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("POST", kConversation + QStringLiteral("/messages"), Json{{"ok", true}});
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        // The first load is awaited, so that a count of 2 further down can only come from the
        // reload after the question.
        WAIT_COMPARE(f.service->count("GET", kConversation), 1);
        QTest::keyClicks(f.question(), QStringLiteral("   "));
        QTest::keyClick(f.question(), Qt::Key_Return);
        QTest::mouseClick(f.button("sendButton"), Qt::LeftButton);
        settle();
        QCOMPARE(f.service->count("POST", kConversation + QStringLiteral("/messages")), 0);

        f.question()->setText(QStringLiteral("  What is my profit?  "));
        QTest::keyClick(f.question(), Qt::Key_Return);
        // The reload comes after the question was accepted, so by now the POST is recorded and can
        // be read.
        WAIT_COMPARE(f.service->count("GET", kConversation), 2);
        QCOMPARE(f.service->requestsTo("POST", kConversation + QStringLiteral("/messages")).at(0).json,
                 (Json{{"message", "What is my profit?"}}));
        // The field is emptied only once the question has been accepted;
        // anEarlierFailureStaysShown() covers the refused one.
        QVERIFY(f.question()->text().isEmpty());

        // The first question's reload has ended before the next is asked.
        auto* whatIsMissing = f.chat->findChild<QPushButton*>(QStringLiteral("whatIsMissing"));
        WAIT_VERIFY(whatIsMissing->isEnabled());
        QTest::mouseClick(whatIsMissing, Qt::LeftButton);
        WAIT_COMPARE(f.service->count("POST", kConversation + QStringLiteral("/messages")), 2);
        QCOMPARE(f.service->requestsTo("POST", kConversation + QStringLiteral("/messages")).at(1).json,
                 (Json{{"message", "What is missing?"}}));
    }

    // Two answers are scripted for the same path, first a failure and then a success. The error
    // text of the first question must still be there after the second went through.
    void anEarlierFailureStaysShown() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("POST", kConversation + QStringLiteral("/messages"), Json{{"message", "X"}}, 500);
        f.service->onJson("POST", kConversation + QStringLiteral("/messages"), Json{{"ok", true}});
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        f.question()->setText(QStringLiteral("First"));
        QTest::keyClick(f.question(), Qt::Key_Return);
        WAIT_COMPARE(f.chat->errorText(), QStringLiteral("Exception: Action failed (500)"));
        // A refused question stays in the field, so the user can send it again without typing; the
        // next Enter does just that.
        QCOMPARE(f.question()->text(), QStringLiteral("First"));
        QTest::keyClick(f.question(), Qt::Key_Return);
        WAIT_COMPARE(f.service->count("GET", kConversation), 2);
        QVERIFY(f.question()->text().isEmpty());
        QCOMPARE(f.chat->errorText(), QStringLiteral("Exception: Action failed (500)"));
    }

    // The two flags are never true together. A known code gives an owner the button and a manager
    // the note to ask the owner. A code the client does not know gives neither, whoever looks at
    // it.
    void nextStepCards_data() {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("askOwner");
        QTest::newRow("owner, known code")
            << QByteArray("OWNER") << QByteArray("SEND_VAT_RETURN") << true << false;
        QTest::newRow("owner, unknown code")
            << QByteArray("OWNER") << QByteArray("SOMETHING_NEW") << false << false;
        QTest::newRow("manager, known code")
            << QByteArray("MANAGER") << QByteArray("CHOOSE_PATH") << false << true;
        QTest::newRow("manager, unknown code")
            << QByteArray("MANAGER") << QByteArray("SOMETHING_NEW") << false << false;
    }
    // The role comes from the organisation the chat is opened with, the code from the message.
    // Heading and note are expected in all four rows; the button and the owner's note are checked
    // for being absent as well as present.
    void nextStepCards() {
        QFETCH(QByteArray, role);
        QFETCH(QByteArray, code);
        QFETCH(bool, button);
        QFETCH(bool, askOwner);
        scriptConversation(*f.service, {Json::array({stepMessage(code.constData())})});
        f.open(organization(role.constData()));
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        const QList<Piece::Kind> kinds = f.kinds(0);
        QVERIFY(kinds.contains(Piece::Kind::stepHeading));
        QCOMPARE(f.pieceText(0, Piece::Kind::stepHeading), QStringLiteral("Next step"));
        QCOMPARE(f.pieceText(0, Piece::Kind::stepNote),
                 QStringLiteral("From this organization’s files · completeness unverified · 2026-02-01"));
        QCOMPARE(kinds.contains(Piece::Kind::stepButton), button);
        QCOMPARE(kinds.contains(Piece::Kind::ownerNote), askOwner);
        if (askOwner)
            QCOMPARE(f.pieceText(0, Piece::Kind::ownerNote),
                     QStringLiteral("Ask the owner to complete this step."));
        if (button)
            QCOMPARE(f.pieceText(0, Piece::Kind::stepButton), QStringLiteral("Send a file"));
    }

    // The code of a step decides which kind the handover page starts with. Some codes have none:
    // the empty text in a row stands for that and is turned into nullopt for the comparison.
    void nextStepOpensTheHandover_data() {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("kind"); // empty: none
        QTest::newRow("VAT receipt") << QByteArray("SEND_VAT_RECEIPT") << QStringLiteral("VAT_RECEIPT");
        QTest::newRow("bank dates") << QByteArray("CHECK_BANK_DATES") << QString();
        QTest::newRow("older sales report")
            << QByteArray("SEND_OLDER_SALES_REPORT") << QStringLiteral("SALES_EXPORT");
        QTest::newRow("choose path") << QByteArray("CHOOSE_PATH") << QString();
    }
    void nextStepOpensTheHandover() {
        QFETCH(QByteArray, code);
        QFETCH(QString, kind);
        scriptConversation(*f.service, {Json::array({stepMessage(code.constData())})});
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        // The button is painted by the list and is no widget, so clickPainted() asks the list for
        // its rectangle, scrolls there and clicks the viewport.
        f.clickPainted(0, documents::ChatList::Button::nextAction);
        WAIT_VERIFY(qobject_cast<Handover*>(f.nav->top()));
        auto* page = qobject_cast<Handover*>(f.nav->top());
        QCOMPARE(page->startKind(), kind.isEmpty() ? std::nullopt : std::optional<QString>(kind));
        QCOMPARE(page->orgId(), QStringLiteral("101"));
        QCOMPARE(page->title(), QStringLiteral("Getting started"));
        QVERIFY(!page->isDemo());
        // The chat waits for nothing and does not reload when it closes.
        QVERIFY(f.nav->back());
        WAIT_COMPARE(f.nav->top(), static_cast<QWidget*>(f.chat.data()));
        settle();
        // Still the one load from the opening: coming back from the handover asked for nothing.
        QCOMPARE(f.service->count("GET", kConversation), 1);
    }

    // This code differs from the other known steps: its button reads "Take a photo" and starts the
    // same capture as the camera button, with the reader check and the consent, instead of opening
    // the handover.
    void photoFirstInvoiceStartsTheCapture() {
        scriptConversation(*f.service, {Json::array({stepMessage("PHOTO_FIRST_INVOICE")})});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        QCOMPARE(f.pieceText(0, Piece::Kind::stepButton), QStringLiteral("Take a photo"));
        f.clickPainted(0, documents::ChatList::Button::nextAction);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Cancel")));
        QCOMPARE(f.service->count("GET", QStringLiteral("/config")), 1);
        // No page was put on top of the chat, which is the base of the stack and counts as depth
        // 0.
        QCOMPARE(f.nav->depth(), 0);
    }

    // The painted button cannot take the focus, so the list acts for it: Enter on the current row
    // does what a click on the button of that message does.
    void keyboardTakesTheStepOfTheCurrentMessage() {
        scriptConversation(*f.service, {Json::array({stepMessage("SEND_BANK_STATEMENT")})});
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        documents::ChatList* list = f.chat->list();
        list->setFocus();
        // A message's number is not used as its row; the model translates it with rowOfMessage().
        list->setCurrentIndex(list->chatModel()->index(list->chatModel()->rowOfMessage(0), 0));
        QTest::keyClick(list, Qt::Key_Return);
        WAIT_VERIFY(qobject_cast<Handover*>(f.nav->top()));
        QCOMPARE(qobject_cast<Handover*>(f.nav->top())->startKind(),
                 std::optional<QString>(QStringLiteral("BANK_STATEMENT")));
    }

    // Checks that texts from the service are shown as they are and that oddly shaped messages
    // neither stop the chat nor drop out of it. The expected texts have no bidirectional isolates,
    // because pieceText() removes them.
    void figureCardsAndServiceText() {
        l10n::appLanguage().set(AppLanguage::nl);
        // The amount is in cents: 123456 is shown as €1234,56, with the decimal comma and without
        // a separator for the thousands. The status is a code of the service and is shown
        // untranslated.
        const Json card{{"label", "Winst"},
                        {"amountCents", 123456},
                        {"period", {{"start", "2026-01-01"}, {"end", "2026-03-31"}}},
                        {"sourceCount", 37},
                        {"status", "INCOMPLETE"}};
        // In turn: markup that must stay plain text, a number as body, an object as body with a
        // payload that is no object, a normal question, and an entry that is no message at all.
        // Each keeps its place, so five messages are expected.
        const Json messages =
            Json::array({Json{{"role", "assistant"},
                              {"body", "<b>Uw winst</b>"},
                              {"payload", {{"cards", Json::array({card})}}}},
                         Json{{"role", "assistant"}, {"body", 42}},
                         Json{{"role", "assistant"}, {"body", {{"text", "x"}}}, {"payload", "not a map"}},
                         Json{{"role", "user"}, {"body", "Hoeveel winst?"}}, "not a message"});
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations"),
                          Json::array({Json{{"id", 7}, {"locale", "nl"}}}));
        f.service->onJson("GET", kConversation, Json{{"messages", messages}});
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 5);
        QCOMPARE(f.pieceText(0, Piece::Kind::body), QStringLiteral("<b>Uw winst</b>"));
        QCOMPARE(f.pieceText(0, Piece::Kind::figureBox),
                 QStringLiteral("Winst: €1234,56\n2026-01-01 → 2026-03-31 · Bronnen: 37 · INCOMPLETE"));
        QCOMPARE(f.pieceText(1, Piece::Kind::body), QStringLiteral("42"));
        // A body that is not text is shown as compact JSON, so something of it can still be read.
        QCOMPARE(f.pieceText(2, Piece::Kind::body), QStringLiteral(R"({"text":"x"})"));
        QVERIFY(!f.chat->list()->chatModel()->message(1)->mine);
        QVERIFY(f.chat->list()->chatModel()->message(f.chat->list()->chatModel()->rowOfMessage(3))->mine);
        // The user's own message stands at the end side, the service's at the start.
        documents::ChatList* list = f.chat->list();
        const QRect theirs = list->chatDelegate()->geometry(list->chatModel()->rowOfMessage(0)).bubble;
        const QRect mine = list->chatDelegate()->geometry(list->chatModel()->rowOfMessage(3)).bubble;
        // Holds for a left-to-right language such as the Dutch set above, where the end side is
        // the right.
        QVERIFY(mine.right() > theirs.right());
        QVERIFY(theirs.width() <= 520);
    }

    // The period reads from its start to its end in each language: in
    // Arabic the start stands on the right and the arrow points left. A
    // switch of the open chat lays the line out again in the new language.
    void periodLineReadsFromStartToEnd_data() {
        // A row opens the chat in one language and then shows it in another; in the first three
        // rows the two are the same. The last two rows check that an open chat does not keep the
        // line of the language it was opened in.
        QTest::addColumn<AppLanguage>("opened");
        QTest::addColumn<AppLanguage>("shown");
        QTest::addColumn<QString>("line");
        const QString nl =
            QStringLiteral("Winst: €1234,56\n2026-01-01 → 2026-03-31 · Bronnen: 37 · INCOMPLETE");
        const QString en =
            QStringLiteral("Winst: €1234,56\n2026-01-01 → 2026-03-31 · Sources: 37 · INCOMPLETE");
        // The start still comes first in the string; only the arrow is another character. That the
        // start is also painted on the right is measured separately in the test, since a
        // comparison of strings cannot show it.
        const QString ar =
            QStringLiteral("Winst: €1234,56\n2026-01-01 ← 2026-03-31 · المصادر: 37 · INCOMPLETE");
        QTest::newRow("nl") << AppLanguage::nl << AppLanguage::nl << nl;
        QTest::newRow("en") << AppLanguage::en << AppLanguage::en << en;
        QTest::newRow("ar") << AppLanguage::ar << AppLanguage::ar << ar;
        QTest::newRow("ar, then en") << AppLanguage::ar << AppLanguage::en << en;
        QTest::newRow("en, then ar") << AppLanguage::en << AppLanguage::ar << ar;
    }
    // Checks the line twice: its text against the row, and the painted positions of the two dates,
    // which depend on the direction of the paragraph.
    void periodLineReadsFromStartToEnd() {
        QFETCH(AppLanguage, opened);
        QFETCH(AppLanguage, shown);
        QFETCH(QString, line);
        const Json card{{"label", "Winst"},
                        {"amountCents", 123456},
                        {"period", {{"start", "2026-01-01"}, {"end", "2026-03-31"}}},
                        {"sourceCount", 37},
                        {"status", "INCOMPLETE"}};
        scriptSharedConversation(
            *f.service,
            Json::array(
                {Json{{"role", "assistant"}, {"body", ""}, {"payload", {{"cards", Json::array({card})}}}}}));
        // The first call comes before open(), so that the chat starts in that language. The
        // second, after the messages are there, is the switch under test.
        useLanguage(f.nav.get(), opened);
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        useLanguage(f.nav.get(), shown);
        // The list takes its direction from the window. It is awaited before the geometry is read,
        // so the positions below belong to the new language.
        WAIT_COMPARE(f.chat->list()->layoutDirection(),
                     shown == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(f.pieceText(0, Piece::Kind::figureBox), line);
        const QTextLayout* box = f.shaped(0, Piece::Kind::figureBox);
        QVERIFY(box);
        const qreal start = leftOf(box, QStringLiteral("2026-01-01"));
        const qreal end = leftOf(box, QStringLiteral("2026-03-31"));
        // Both dates must have been found: leftOf() gives -1 for an absent text, and a comparison
        // with -1 could pass by accident.
        QVERIFY(start >= 0 && end >= 0);
        if (shown == AppLanguage::ar)
            QVERIFY2(start > end, "the start stands on the right");
        else
            QVERIFY2(start < end, "the start stands on the left");
        // The amount keeps its own order inside the line.
        QVERIFY(leftOf(box, QStringLiteral("1234")) < leftOf(box, QStringLiteral("56")));
    }

    // A message keeps its own direction whatever the interface's: the
    // question mark of a Latin question stays at its end in the Arabic
    // chat, and that of an Arabic question in the English one.
    void messagesKeepTheirOwnDirection_data() {
        // The expected side depends on the text and not on the language: the Latin question has
        // its mark on the right in both languages, the Arabic one on the left in both. The two
        // mixed rows would fail if the paragraph took the interface's direction.
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("markOnTheRight");
        const QString latin = QStringLiteral("profit 2026?");
        const QString arabic = QStringLiteral("كم ربحي؟");
        QTest::newRow("Latin in Arabic")
            << AppLanguage::ar << latin << QStringLiteral("profit") << QStringLiteral("?") << true;
        QTest::newRow("Latin in Dutch")
            << AppLanguage::nl << latin << QStringLiteral("profit") << QStringLiteral("?") << true;
        QTest::newRow("Arabic in English")
            << AppLanguage::en << arabic << QStringLiteral("كم") << QStringLiteral("؟") << false;
        QTest::newRow("Arabic in Arabic")
            << AppLanguage::ar << arabic << QStringLiteral("كم") << QStringLiteral("؟") << false;
    }
    void messagesKeepTheirOwnDirection() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, mark);
        QFETCH(bool, markOnTheRight);
        // The same text is sent once as the user's message and once as the service's, since the
        // two stand on different sides of the chat and both must keep the direction of their text.
        scriptSharedConversation(*f.service,
                                 Json::array({Json{{"role", "user"}, {"body", json::utf8(text)}},
                                              Json{{"role", "assistant"}, {"body", json::utf8(text)}}}));
        useLanguage(f.nav.get(), language);
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(f.pieceText(i, Piece::Kind::body), text);
            const QTextLayout* body = f.shaped(i, Piece::Kind::body);
            QVERIFY(body);
            // The body was compared just above, so both needles are in it and leftOf() does not
            // return -1. Comparing the result with the flag tests both directions in one line.
            QCOMPARE(leftOf(body, mark) > leftOf(body, word), markOnTheRight);
        }
    }

    // A message of any length from the service shows its start in a bubble
    // laid out at once; a long answer shows whole.
    void hugeMessagesShowTheirStart_data() {
        // The long answer has 19 × 800 = 15,200 characters and stays under the limit of 20,000
        // that the test sets for cut texts. The others have about ten million, 1.24 million and
        // one million. The last two consist mostly of combining marks, and in the last there is no
        // place after the first letter where one visible character ends and another begins, so a
        // cut cannot count on finding one.
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("whole");
        QTest::newRow("a long answer")
            << QString(QStringLiteral("Een lang antwoord. ")).repeated(800) << true;
        QTest::newRow("ten million characters")
            << QString(QStringLiteral("woord ")).repeated(1666667) << false;
        QTest::newRow("marks on every letter")
            << (QStringLiteral("e") + QString(QChar(0x0301)).repeated(30)).repeated(40000) << false;
        QTest::newRow("one letter with a million marks")
            << (QStringLiteral("e") + QString(QChar(0x0301)).repeated(1000000)) << false;
    }
    void hugeMessagesShowTheirStart() {
        QFETCH(QString, body);
        QFETCH(bool, whole);
        l10n::appLanguage().set(AppLanguage::en);
        const Json messages = Json::array({Json{{"role", "assistant"}, {"body", body.toStdString()}}});
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations"),
                          Json::array({Json{{"id", 7}, {"locale", "en"}}}));
        f.service->onJson("GET", kConversation, Json{{"messages", messages}});
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        documents::ChatList* list = f.chat->list();
        QString shown;
        // Reads the piece's text directly, because pieceText() would strip the isolates that are
        // checked next.
        for (const Piece& p : list->chatDelegate()->geometry(list->chatModel()->rowOfMessage(0)).pieces)
            if (p.kind == Piece::Kind::body)
                shown = p.text;
        // The text between the isolate the bubble gives its line.
        QVERIFY(shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069)));
        shown = shown.mid(1, shown.size() - 2);
        if (whole) {
            QCOMPARE(shown, body);
            return;
        }
        // The limit includes the ellipsis (U+2026) at the end. Without it, what is left must be
        // the exact beginning of the body: nothing was changed or left out in the middle.
        QVERIFY2(shown.size() <= 20000, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(body.startsWith(shown.chopped(1)));
        // The cut text is painted as well as laid out, so a paragraph that is still too heavy for
        // painting would show here.
        list->viewport()->repaint();
    }

    // Each message is shaped once: painting uses the kept paragraphs, and a
    // new width or language shapes them again at that width.
    void shapedTextIsKeptBetweenPaints() {
        l10n::appLanguage().set(AppLanguage::en);
        // A word of 400 letters without a space. It has to be broken inside the word, or the line
        // would run out of the bubble and fail the width checks below.
        const std::string longText(400, 'w');
        const Json messages = Json::array(
            {Json{{"role", "assistant"},
                  {"body", "Een lang antwoord dat over meerdere regels loopt. " + longText},
                  {"payload", {{"nextAction", {{"code", "SEND_LEDGER"}, {"asOf", "2026-03-31"}}}}}}});
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations"),
                          Json::array({Json{{"id", 7}, {"locale", "en"}}}));
        f.service->onJson("GET", kConversation, Json{{"messages", messages}});
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        documents::ChatList* list = f.chat->list();
        const int row = list->chatModel()->rowOfMessage(0);
        // Fetches the geometry anew on every call, so that comparing two results tells whether the
        // delegate kept the paragraph or built another. The raw pointer owns nothing; the one
        // taken before the resize is afterwards only compared, not used.
        const auto shaped = [&](Piece::Kind kind) -> std::pair<QTextLayout*, QRect> {
            for (const Piece& p : list->chatDelegate()->geometry(row).pieces)
                if (p.kind == kind)
                    return {p.shaped.get(), p.rect};
            return {nullptr, {}};
        };
        const auto [body, bodyRect] = shaped(Piece::Kind::body);
        QVERIFY(body);
        QVERIFY(shaped(Piece::Kind::stepHeading).first);
        QVERIFY(shaped(Piece::Kind::stepNote).first);
        // With a single line, the width check after this would say nothing about wrapping.
        QVERIFY(body->lineCount() > 1);
        QVERIFY(body->boundingRect().width() <= bodyRect.width());
        list->viewport()->repaint();
        list->viewport()->repaint();
        // The same address after two paints means that neither of them shaped the text again.
        QCOMPARE(shaped(Piece::Kind::body).first, body);

        // Makes the window 200 pixels narrower. The paragraph kept for the old width no longer
        // fits and has to be replaced; that happens through the event loop, hence the wait.
        f.nav->resize(f.nav->width() - 200, f.nav->height());
        WAIT_VERIFY(shaped(Piece::Kind::body).first != body);
        const auto [narrow, narrowRect] = shaped(Piece::Kind::body);
        QVERIFY(narrow->boundingRect().width() <= narrowRect.width());
    }

    // The document's id may come as a number or as text; both give a link. The review of 66
    // answers 404 and is opened first, to show that a failure opens no card, leaves no error text
    // and does not stand in the way of the next link.
    void reviewLinkOpensTheReview() {
        const Json messages = Json::array(
            {Json{{"role", "assistant"}, {"body", "I am reading it."}, {"payload", {{"documentId", 55}}}},
             Json{{"role", "assistant"}, {"body", "Another one."}, {"payload", {{"documentId", "66"}}}}});
        scriptConversation(*f.service, {messages});
        f.service->onJson("GET", reviewPath(), review(proposed()));
        f.service->onJson("GET", reviewPath(QStringLiteral("66")), Json{{"message", "GONE"}}, 404);
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 2);
        QCOMPARE(f.pieceText(0, Piece::Kind::reviewLink), QStringLiteral("Review invoice"));
        f.clickPainted(1, documents::ChatList::Button::review);
        WAIT_COMPARE(f.service->count("GET", reviewPath(QStringLiteral("66"))), 1);
        // Passing one less than the answers written so far makes the helper's first wait hold at
        // once. What remains is the probe request: once it is back, the client has had its chance
        // to act on the 404.
        f.passLateAnswer(f.service->delivered() - 1);
        QVERIFY(!f.chat->review());
        QVERIFY(f.chat->errorText().isEmpty());
        f.clickPainted(0, documents::ChatList::Button::review);
        WAIT_VERIFY(f.chat->review());
        QCOMPARE(f.chat->review()->key(), QStringLiteral("55"));
    }

    // The pattern of the tests that close the chat early: hold the service's answers, start an
    // action, wait until its request has arrived, destroy the chat, then let the answer go and
    // check that the next step was not taken.
    void closedWhileAQuestionIsUnderWay() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("POST", kConversation + QStringLiteral("/messages"), Json{{"ok", true}});
        f.open();
        WAIT_COMPARE(f.service->count("GET", kConversation), 1);
        // Held only after the first load was asked for, so that the answer kept back is the one to
        // the question.
        f.service->hold();
        f.question()->setText(QStringLiteral("Profit?"));
        QTest::keyClick(f.question(), Qt::Key_Return);
        // The request must have reached the service before the chat goes; otherwise nothing would
        // be under way and the test would prove nothing.
        WAIT_COMPARE(f.service->count("POST", kConversation + QStringLiteral("/messages")), 1);
        // The chat lives in the navigation stack and goes with it. The fixture's pointer is a
        // QPointer, which turns null by itself; the service and the client stay to carry the late
        // answer.
        f.nav.reset();
        QVERIFY(!f.chat);
        // The late answer comes after the chat has gone.
        QVERIFY(testing::releaseAndRead(*f.service, *f.api));
        // The late answer was dropped: no reload followed it.
        QCOMPARE(f.service->count("GET", kConversation), 1);
    }

    // Opened for a photo (the personal home's "Photograph invoice"), the
    // chat asks for the consent once its conversation is there; a yes picks
    // the photo, uploads it and opens its review, a no sends nothing.
    void startedWithTheCamera_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("agreed") << QStringLiteral("Agree and continue") << true;
        QTest::newRow("cancelled") << QStringLiteral("Cancel") << false;
    }
    void startedWithTheCamera() {
        QFETCH(QString, answer);
        QFETCH(bool, uploaded);
        const Json attached =
            Json::array({Json{{"role", "user"}, {"body", "invoice.jpg"}, {"payload", {{"documentId", 55}}}}});
        // The first answer is the empty conversation of the opening, the second the reload after
        // the attachment. Only the agreed row gets as far as the second.
        scriptConversation(*f.service, {Json::array(), attached});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/documents"), Json{{"id", 55}}, 201);
        f.service->onJson("POST", kConversation + QStringLiteral("/attachments"), Json{{"ok", true}});
        f.service->on("GET", kRoot + QStringLiteral("/documents/55"),
                      httpkit::Response::bytes(pngBytes(), "image/png"));
        f.service->onJson("GET", kRoot + QStringLiteral("/accounts"), accounts());
        f.service->onJson("GET", reviewPath(), review(proposed()));
        testing::picker().files.append(photo(f.dir, 4096));
        kwantel::ChatOptions options;
        options.startWithCamera = true;
        f.open(organization(), options);
        // No button is clicked before this: the dialog comes from the option alone.
        QVERIFY(answerConsent(f.nav.get(), answer));
        // The consent came after the conversation had opened.
        const QStringList log = f.service->log();
        // Only the start of the log is compared, because after a yes further requests may already
        // have followed.
        QCOMPARE(log.mid(0, 3),
                 (QStringList{QStringLiteral("GET ") + kRoot + QStringLiteral("/conversations"),
                              QStringLiteral("GET ") + kConversation, QStringLiteral("GET /config")}));
        if (uploaded) {
            WAIT_VERIFY(f.chat->review());
            QCOMPARE(f.chat->review()->key(), QStringLiteral("55"));
            QCOMPARE(testing::picker().imageRequests, (QList<std::pair<int, int>>{{2200, 85}}));
            QCOMPARE(f.service->requestsTo("POST", kRoot + QStringLiteral("/documents")).size(), 1);
            // The opening showed no message, so this one comes from the reload after the
            // attachment.
            WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 1);
        } else {
            WAIT_VERIFY(!f.chat->busy());
            // A probe request goes out and back before the checks, so that a capture that went on
            // after the refusal would have had time to show itself.
            f.passLateAnswer(f.service->delivered() - 1);
            QVERIFY(testing::picker().imageRequests.isEmpty());
            QCOMPARE(f.service->count("POST", kRoot + QStringLiteral("/documents")), 0);
            QVERIFY(!f.chat->review());
        }
        QVERIFY(f.chat->errorText().isEmpty());
    }

    // After the upload the card of the new invoice is brought into view
    // with its proposal, buttons included, also in a short window.
    void newReviewShowsItsProposal() {
        // Twelve messages in a window only 560 pixels high, so the new card does not simply happen
        // to be in view; the chat has to scroll to it.
        Json earlier = Json::array();
        for (int i = 0; i < 12; ++i)
            earlier.push_back(
                Json{{"role", i % 2 ? "assistant" : "user"}, {"body", "Message " + std::to_string(i)}});
        // A copy, so the first answer keeps its 12 messages and the reload has a 13th that names
        // the document.
        Json attached = earlier;
        attached.push_back(
            Json{{"role", "user"}, {"body", "invoice.jpg"}, {"payload", {{"documentId", 55}}}});
        scriptConversation(*f.service, {earlier, attached});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/documents"), Json{{"id", 55}}, 201);
        f.service->onJson("POST", kConversation + QStringLiteral("/attachments"), Json{{"ok", true}});
        // A tall portrait photo: the image box takes its largest height.
        QImage tall(600, 1600, QImage::Format_RGB32);
        tall.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        tall.save(&buffer, "PNG");
        f.service->on("GET", kRoot + QStringLiteral("/documents/55"),
                      httpkit::Response::bytes(png, "image/png"));
        f.service->onJson("GET", kRoot + QStringLiteral("/accounts"), accounts());
        f.service->onJson("GET", reviewPath(), review(proposed()));
        testing::picker().files.append(photo(f.dir, 4096));
        f.nav->resize(900, 560);
        f.open();
        WAIT_COMPARE(f.chat->list()->chatModel()->messageCount(), 12);
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Agree and continue")));
        WAIT_VERIFY(f.chat->review());
        Review* card = f.chat->review();
        // While the card starts, it still waits for its image and its accounts, which can change
        // its height. The position is looked at only after that.
        WAIT_VERIFY(!card->starting());
        auto* confirm = card->findChild<QPushButton*>(QStringLiteral("confirmProposal"));
        QVERIFY(confirm && confirm->isVisible());
        QWidget* viewport = f.chat->list()->viewport();
        // Translates the button's rectangle into the coordinates of the list's viewport and asks
        // that all of it lies inside. This works because the card is a descendant of the viewport,
        // which mapTo() requires.
        const auto shown = [&] {
            const QRect r(confirm->mapTo(viewport, QPoint(0, 0)), confirm->size());
            return viewport->rect().contains(r);
        };
        WAIT_VERIFY(shown());
    }

    void closedWhileTheCaptureIsUnderWay() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/documents"), Json{{"id", 55}}, 201);
        testing::picker().files.append(photo(f.dir));
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Agree and continue")));
        // Held right after the yes, so that the answer to the upload stays back until the chat is
        // gone.
        f.service->hold();
        WAIT_COMPARE(f.service->count("POST", kRoot + QStringLiteral("/documents")), 1);
        f.nav.reset();
        // The late answer comes after the chat has gone.
        QVERIFY(testing::releaseAndRead(*f.service, *f.api));
        // Attaching the document is the step after the upload. A capture that outlived its chat
        // would have sent it once the late answer came.
        QCOMPARE(f.service->count("POST", kConversation + QStringLiteral("/attachments")), 0);
    }

    // Here it is a dialog that is open and not a request. Closing the chat counts as no consent: a
    // photo is ready in the picker, yet the picker must not be opened.
    void closedWhileTheConsentIsAsked() {
        scriptConversation(*f.service, {Json::array()});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        testing::picker().files.append(photo(f.dir));
        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        WAIT_VERIFY(consentDialog(f.nav.get()));
        f.nav.reset();
        settle();
        QVERIFY(testing::picker().imageRequests.isEmpty());
    }

    void closedWhileABookingIsUnderWay() {
        const Json withDocument =
            Json::array({Json{{"role", "user"}, {"body", "invoice.jpg"}, {"payload", {{"documentId", 55}}}}});
        scriptConversation(*f.service, {withDocument});
        f.service->onJson("GET", reviewPath(), review(proposed()));
        f.service->onJson("GET", kRoot + QStringLiteral("/accounts"), accounts());
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices"), Json{{"id", 77}}, 201);
        f.open(organization(), ChatOptions{false, QStringLiteral("55"), std::nullopt});
        WAIT_VERIFY(f.chat->review());
        // The confirm button shows once the card has the proposal. Only then does the service hold
        // its answers, so that it is the booking that gets stuck and not the loading of the card.
        WAIT_VERIFY(
            f.chat->review()->findChild<QPushButton*>(QStringLiteral("confirmProposal"))->isVisible());
        f.service->hold();
        QTest::mouseClick(f.chat->review()->findChild<QPushButton*>(QStringLiteral("confirmProposal")),
                          Qt::LeftButton);
        WAIT_COMPARE(f.service->count("POST", kRoot + QStringLiteral("/invoices")), 1);
        f.nav.reset();
        // The late answer comes after the chat has gone.
        QVERIFY(testing::releaseAndRead(*f.service, *f.api));
        // The draft for invoice 77 is the next step of the booking and needs the id from the late
        // answer. It must not be sent for a card that no longer exists.
        QCOMPARE(f.service->count("POST", kRoot + QStringLiteral("/invoices/77/draft")), 0);
    }
};

// The main road: a photo becomes a posted booking, one request after the
// other in the order the booking needs.
class ChatRoadTest : public QObject {
    Q_OBJECT
    ChatFixture f;

  private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Runs in two halves, the capture up to the review card and the booking up to the posted
    // entry. For each half the number of requests so far is noted first, so that its part of the
    // log can be compared on its own. The answers for one path are scripted in the order in which
    // the road asks for them.
    void photoToPostedBooking() {
        const Json attached =
            Json::array({Json{{"role", "user"}, {"body", "invoice.jpg"}, {"payload", {{"documentId", 55}}}},
                         Json{{"role", "assistant"},
                              {"body", "I am reading the invoice."},
                              {"payload", {{"documentId", 55}}}}});
        Json posted = attached;
        posted.push_back(Json{{"role", "assistant"}, {"body", "Posted: Groothandel Van Dijk · €12,10"}});
        // Three loads of the conversation: empty at the opening, with the document after the
        // attachment, and with the message about the posting at the end.
        scriptConversation(*f.service, {Json::array(), attached, posted});
        f.service->onJson("GET", QStringLiteral("/config"), readerOn());
        f.service->onJson("POST", kRoot + QStringLiteral("/documents"),
                          Json{{"id", 55}, {"ai_state", "READY"}}, 201);
        f.service->onJson("POST", kConversation + QStringLiteral("/attachments"), Json{{"ok", true}});
        f.service->on("GET", kRoot + QStringLiteral("/documents/55"),
                      httpkit::Response::bytes(pngBytes(), "image/png"));
        f.service->onJson("GET", kRoot + QStringLiteral("/accounts"), accounts());
        const Json invoice{{"id", 77},
                           {"supplier", "Groothandel Van Dijk"},
                           {"invoice_number", "F-1001"},
                           {"gross_cents", 1210}};
        // Three readings of the review: the proposal alone, then with the invoice and a draft
        // entry at revision 3, then with the entry posted at revision 4. The card decides from
        // these which stage it shows.
        f.service->onJson("GET", reviewPath(), review(proposed()));
        f.service->onJson("GET", reviewPath(),
                          review(proposed(), invoice, Json{{"id", 88}, {"status", "DRAFT"}}, 3));
        f.service->onJson("GET", reviewPath(),
                          review(proposed(), invoice, Json{{"id", 88}, {"status", "POSTED"}}, 4));
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices"), Json{{"id", 77}}, 201);
        f.service->onJson("POST", kRoot + QStringLiteral("/invoices/77/draft"),
                          Json{{"id", 88}, {"status", "DRAFT"}}, 201);
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/link"), Json{{"ok", true}});
        f.service->onJson("POST", kConversation + QStringLiteral("/journals/88/approve"),
                          Json{{"id", 88}, {"status", "POSTED"}});
        testing::picker().files.append(photo(f.dir, 4096));

        f.open();
        WAIT_VERIFY(f.chat->conversationId());
        // The opening must be over before the number of requests is taken, or its load would be
        // counted to the capture.
        WAIT_COMPARE(f.service->count("GET", kConversation), 1);
        const int captureStart = int(f.service->requests().size());
        QTest::mouseClick(f.button("cameraButton"), Qt::LeftButton);
        QVERIFY(answerConsent(f.nav.get(), QStringLiteral("Agree and continue")));
        WAIT_VERIFY(f.chat->review());
        Review* card = f.chat->review();
        auto* confirm = card->findChild<QPushButton*>(QStringLiteral("confirmProposal"));
        WAIT_VERIFY(confirm->isVisible());
        // Together with the next wait this lets the requests of the card's start and the capture
        // itself finish, so they do not fall into the log of the booking.
        WAIT_COMPARE(f.service->count("GET", kRoot + QStringLiteral("/accounts")), 1);
        WAIT_VERIFY(!f.chat->busy());

        // The capture: reader check, upload, attachment, reload, review.
        QStringList capture = f.service->log().mid(captureStart);
        // Only the first five are compared in order. The requests of the card's own start follow
        // them and are counted separately below.
        QCOMPARE(
            capture.mid(0, 5),
            (QStringList{QStringLiteral("GET /config"),
                         QStringLiteral("POST ") + kRoot + QStringLiteral("/documents"),
                         QStringLiteral("POST ") + kConversation + QStringLiteral("/attachments"),
                         QStringLiteral("GET ") + kConversation, QStringLiteral("GET ") + reviewPath()}));
        const auto upload = f.service->requestsTo("POST", kRoot + QStringLiteral("/documents")).at(0);
        QCOMPARE(upload.query.queryItemValue(QStringLiteral("workflow")), QStringLiteral("chat"));
        // The picked file is called photo.jpg; it is uploaded under the fixed name invoice.jpg,
        // while its 4096 bytes arrive unchanged.
        QCOMPARE(upload.part("file")->fileName, QByteArray("invoice.jpg"));
        QCOMPARE(upload.part("file")->body.size(), 4096);
        // Here the id is a number, as the answer to the upload gave it, and not the text that a
        // chat opened for a document sends.
        QCOMPARE(f.service->requestsTo("POST", kConversation + QStringLiteral("/attachments")).at(0).json,
                 (Json{{"documentId", 55}}));
        // The card's own start asked for the image, the reader and the accounts,
        // and not for the proposal, which came with the reading.
        QCOMPARE(f.service->count("GET", kRoot + QStringLiteral("/documents/55")), 1);
        QCOMPARE(f.service->count("GET", kRoot + QStringLiteral("/documents/55/proposal")), 0);
        QCOMPARE(plain(card->findChild<QLabel*>(QStringLiteral("proposalAmount"))->text()),
                 QStringLiteral("€ 10,00 + VAT 21% € 2,10 = € 12,10"));

        const int bookingStart = int(f.service->requests().size());
        QTest::mouseClick(confirm, Qt::LeftButton);
        WAIT_VERIFY(card->findChild<QLabel*>(QStringLiteral("postedText"))->isVisible());
        // The posted text alone is not enough to wait for: the log compared next ends with the
        // reload of the chat, so the card has to be finished.
        WAIT_VERIFY(!card->busy());
        // Each step needs the one before. Creating the invoice gives 77 for the path of the draft,
        // and the draft gives 88 for the link and the approval. The review is read again before
        // the approval, because the approval sends the revision found there. After it, the review
        // and the chat are read once more to show the result.
        QCOMPARE(
            bookingLog(*f.service, bookingStart),
            (QStringList{QStringLiteral("POST ") + kRoot + QStringLiteral("/invoices"),
                         QStringLiteral("POST ") + kRoot + QStringLiteral("/invoices/77/draft"),
                         QStringLiteral("POST ") + kConversation + QStringLiteral("/journals/88/link"),
                         QStringLiteral("GET ") + reviewPath(),
                         QStringLiteral("POST ") + kConversation + QStringLiteral("/journals/88/approve"),
                         QStringLiteral("GET ") + reviewPath(), QStringLiteral("GET ") + kConversation}));

        // Built from the proposal, with some differences: the account id 12 goes out as text, the
        // invoice date also serves as the VAT date, and the amounts are put into a single line.
        // The amounts stay texts, so no rounding can creep in.
        const Json expectedInvoice = Json::parse(R"({
            "documentId": 55, "supplier": "Groothandel Van Dijk", "invoiceNumber": "F-1001",
            "invoiceDate": "2026-01-03", "vatDate": "2026-01-03", "currency": "EUR",
            "net": "10.00", "vat": "2.10", "gross": "12.10",
            "lines": [{"description": "Purchases", "expenseAccountId": "12", "net": "10.00", "vat": "2.10",
                       "taxCode": "INPUT_21"}]})");
        const auto created = f.service->requestsTo("POST", kRoot + QStringLiteral("/invoices")).at(0);
        QCOMPARE(created.json, expectedInvoice);
        QCOMPARE(created.json.dump(), expectedInvoice.dump()); // the keys in their order
        // The draft request has no body at all, while the link request sends an empty JSON object.
        QVERIFY(
            f.service->requestsTo("POST", kRoot + QStringLiteral("/invoices/77/draft")).at(0).body.isEmpty());
        QCOMPARE(
            f.service->requestsTo("POST", kConversation + QStringLiteral("/journals/88/link")).at(0).json,
            Json::object());
        const Json approval =
            f.service->requestsTo("POST", kConversation + QStringLiteral("/journals/88/approve")).at(0).json;
        // Revision 3 belongs to the review read after the link. The 1 of the first reading would
        // be out of date by now.
        QCOMPARE(approval.at("revision"), Json(3));
        const QString key = QString::fromStdString(approval.at("idempotencyKey").get<std::string>());
        // The form of a random UUID in lower case without braces: the third group starts with 4
        // for the version, the fourth with 8, 9, a or b for the variant.
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(v4.match(key).hasMatch(), qPrintable(key));
        // Nothing but the revision and the key is sent along.
        QCOMPARE(approval.size(), 2u);

        // The card shows the posted stage and the chat the new message.
        QCOMPARE(plain(card->findChild<QLabel*>(QStringLiteral("invoiceLine"))->text()),
                 QStringLiteral("Groothandel Van Dijk · F-1001 · €12,10"));
        // Once the entry is posted, the card offers neither of its two steps again, so it cannot
        // be booked twice from here.
        QVERIFY(!confirm->isVisible());
        QVERIFY(!card->findChild<QPushButton*>(QStringLiteral("approveEntry"))->isVisible());
        // The two messages from after the attachment and the one about the posting.
        QCOMPARE(f.chat->list()->chatModel()->messageCount(), 3);
        // The reload after the booking kept the same card object; a new one would have lost its
        // state, and the pointers used in this test with it.
        QCOMPARE(f.chat->review(), card);
        QVERIFY(card->errorText().isEmpty());
    }
};

// How long a chat of 500 messages takes to build and to scroll.
class ChatBenchmark : public QObject {
    Q_OBJECT
    ChatFixture f;
    // The bytes of the 500 messages, made once in initTestCase() and read by both benchmarks.
    QByteArray answer;

    // Even numbers are questions, odd ones answers, and the remainders spread the extras over the
    // answers. Number 1 gets a figure card, 3 a next step, 5 a document, 31 both a card and a
    // step, and 9 an empty payload. The messages therefore differ in height and in what has to be
    // painted.
    static Json longConversation(int count) {
        Json messages = Json::array();
        for (int i = 0; i < count; ++i) {
            Json m{{"id", i}, {"role", i % 2 ? "assistant" : "user"}};
            if (i % 2 == 0) {
                m["body"] =
                    "How much did I spend on rent and energy in the first quarter, and is anything missing? "
                    "Question " +
                    std::to_string(i);
            } else {
                m["body"] =
                    "Based on the booked documents this is what I can see for the period you asked about. "
                    "Some sources may still be missing, so check the completeness note below. Answer " +
                    std::to_string(i);
                Json payload = Json::object();
                if (i % 3 == 1)
                    payload["cards"] =
                        Json::array({Json{{"label", "Rent and energy"},
                                          {"amountCents", 123456 + i},
                                          {"period", {{"start", "2026-01-01"}, {"end", "2026-03-31"}}},
                                          {"sourceCount", 12},
                                          {"status", "COMPLETE"}}});
                if (i % 7 == 3)
                    payload["nextAction"] = Json{{"code", "SEND_BANK_STATEMENT"}, {"asOf", "2026-03-31"}};
                if (i % 11 == 5)
                    payload["documentId"] = 1000 + i;
                m["payload"] = payload;
            }
            messages.push_back(m);
        }
        return Json{{"id", 7}, {"locale", "en"}, {"messages", messages}};
    }

  private Q_SLOTS:
    void initTestCase() { answer = json::dump(longConversation(500)); }
    // The chat is given no conversation: the list is empty and creating one fails. Its error text
    // shows that the opening is over, so no answer that comes later can replace the messages which
    // the benchmarks put in with showMessages().
    void init() {
        f.setUp();
        f.service->onJson("GET", kRoot + QStringLiteral("/conversations"), Json::array());
        f.service->onJson("POST", kRoot + QStringLiteral("/conversations"), Json{{"message", "X"}}, 500);
        f.open();
        f.nav->resize(820, 900);
        QVERIFY(bench::until([this] { return !f.chat->errorText().isEmpty(); }));
    }
    void cleanup() { f.tearDown(); }

    void buildChatFrom500Messages() {
        documents::ChatList* list = f.chat->list();
        const double ms = bench::medianOf(5, [&] {
            return bench::timeMs([&] {
                // Emptied first, so that each run builds all 500 messages again instead of meeting
                // the same ones from the run before.
                f.chat->showMessages(Json::array());
                const Json parsed = json::parse(answer);
                f.chat->showMessages(json::member(parsed, "messages"));
                // Layout and paint are called directly, so that both fall inside the timer and do
                // not wait for the event loop.
                list->doItemsLayout();
                list->viewport()->repaint();
            });
        });
        QCOMPARE(list->chatModel()->messageCount(), 500);
        // The scroll range shows that the messages really got their height; a list that put off
        // its layout would give a figure that is too good.
        QVERIFY(list->verticalScrollBar()->maximum() > 20000);
        bench::figure(QStringLiteral("Chat::500 messages to the painted chat (median of 5)"), ms, 100);
    }

    void scrollThrough500Messages() {
        documents::ChatList* list = f.chat->list();
        // Building the chat is not timed here, only the scrolling.
        f.chat->showMessages(json::member(json::parse(answer), "messages"));
        list->doItemsLayout();
        QScrollBar* bar = list->verticalScrollBar();
        // The last frame scrolls to 99 × 120 = 11,880. With a range above 12,000 the bar never
        // stops at its end, where further frames would paint the same place again.
        QVERIFY(bar->maximum() > 100 * 120);
        // 100 frames of 120 pixels each, from the top down.
        const double ms = bench::medianOf(5, [&] {
            return bench::timeMs([&] {
                for (int frame = 0; frame < 100; ++frame) {
                    // Frame 0 takes the list back to the top, so each run covers the same stretch.
                    // Setting the value would only schedule a paint; the repaint that follows
                    // makes it happen within the frame.
                    bar->setValue(frame * 120);
                    list->viewport()->repaint();
                }
            });
        });
        // A run covers 100 frames, so its time is divided by 100 to give that of a single one.
        bench::figure(QStringLiteral("Chat::a frame of scrolling through 500 messages (median of 5)"),
                      ms / 100, 16);
    }
};

KWANTEL_TEST(ChatTest)
KWANTEL_TEST(ChatRoadTest)
KWANTEL_BENCHMARK(ChatBenchmark)
#include "test_chat.moc"
