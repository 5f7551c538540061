#pragma once
// The document chat "Your smart accountant": one conversation per interface
// language with the service, questions, figure cards, next-step cards, the
// capture of an invoice photo (consent, picker, upload, attachment) and,
// below the messages, the review card of the document being reviewed.
#include "core/json.h"
#include "core/screen.h"
#include "platform/platform.h"

#include <QPointer>

class QLabel;

#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace kwantel {

class Api;
class Review;

namespace documents {
class ChatList;
}

// How the chat starts.
struct ChatOptions {
    // Run the invoice capture once the conversation is open.
    bool startWithCamera = false;
    // A stored document to attach (unless a message refers to it) and to
    // open for review at the start.
    std::optional<QString> documentId;
    // Counts the user as owner whatever the organisation's role says (the
    // handover opens the chat so).
    std::optional<bool> owner;
};

class Chat : public Screen {
    Q_OBJECT
  public:
    using Source = platform::ImagePicker::Source;

    using Options = ChatOptions;

    // `organization` is the organisation as the service lists it: its "id",
    // "role" (OWNER gets the next-step buttons), "is_demo" and "legal_form"
    // (PERSONAL_PILOT shows the review read-only).
    Chat(Api& api, const Json& organization, Options options = {}, QWidget* parent = nullptr);
    ~Chat() override;

    // The screen's operations.
    Task<> send(QString text);
    // The invoice capture; `source` is the image source asked for.
    Task<> camera(Source source = Source::camera);
    Task<> openReview(QString documentId);
    void openNextAction(const QString& code);
    static std::optional<QString> nextActionLabel(const QString& code);
    // The handover start kind of a next-step code, none when it has none.
    static std::optional<QString> handoverKind(const QString& code);

    // Shows a conversation's "messages" (also what the benchmark measures).
    void showMessages(const Json& messages);

    const std::optional<QString>& conversationId() const { return conversationId_; }
    QString errorText() const;
    documents::ChatList* list() const { return list_; }
    Review* review() const { return review_; }

  protected:
    // Opens the conversation of the interface language (once), then fetches
    // its messages.
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    static ActionUi keepingError();
    QString root() const;
    QString route() const;
    void build();
    // The first load, then the document and the capture asked for at the start.
    Task<> begin();
    Task<> openConversation(Guard alive);
    Task<> loadMessages(Guard alive);
    void showReview(Json review, const QString& requestedId);
    Task<> reviewDone(QString documentId);
    // Button and link actions: they catch everything themselves.
    Task<> captureFromButton(Source source);
    void openReviewQuietly(QString documentId);

    Api& api_;
    QString orgId_;
    bool startWithCamera_;
    bool isOwner_;
    bool isDemo_;
    bool personalPilot_;
    std::optional<QString> documentId_;

    std::optional<QString> conversationId_;
    QPointer<Review> review_;

    documents::ChatList* list_ = nullptr;
    QLabel* introHeading_ = nullptr;
    QLabel* introText_ = nullptr;
    QPushButton* whatMissing_ = nullptr;
    MessageLine* error_ = nullptr;
    QToolButton* camera_ = nullptr;
    QToolButton* gallery_ = nullptr;
    QLineEdit* question_ = nullptr;
    QToolButton* send_ = nullptr;
};

} // namespace kwantel
