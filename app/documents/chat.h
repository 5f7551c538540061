#pragma once
// The document chat "Your smart accountant": one conversation per interface
// language with the service, questions, figure cards, next-step cards, the
// capture of an invoice photo (consent, picker, upload, attachment) and,
// below the messages, the review card of the document being reviewed.
#include "core/json.h"
#include "core/navigation.h"
#include "platform/platform.h"

#include <QPointer>

#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kwantel {

class Api;
class MessageLine;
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

class Chat : public Page {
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
    QCoro::Task<> start();
    QCoro::Task<> reload();
    QCoro::Task<> send(QString text);
    // The invoice capture; `source` is the image source asked for.
    QCoro::Task<> camera(Source source = Source::camera);
    QCoro::Task<> openReview(QString documentId);
    void openNextAction(const QString& code);
    static std::optional<QString> nextActionLabel(const QString& code);
    // The handover start kind of a next-step code, none when it has none.
    static std::optional<QString> handoverKind(const QString& code);

    // Shows a conversation's "messages" (also what the benchmark measures).
    void showMessages(const Json& messages);

    const std::optional<QString>& conversationId() const { return conversationId_; }
    bool busy() const { return busy_; }
    QString errorText() const;
    documents::ChatList* list() const { return list_; }
    Review* review() const { return review_; }

  private:
    QString root() const;
    QString route() const;
    void build();
    void refresh();
    void setBusy(bool busy);
    void setError(const QString& text);
    void showReview(Json review, const QString& requestedId);
    QCoro::Task<> reviewDone(QString documentId);
    // Button and link actions: they catch everything themselves.
    QCoro::Task<> captureFromButton(Source source);
    QCoro::Task<> openReviewQuietly(QString documentId);

    Api& api_;
    QString orgId_;
    bool startWithCamera_;
    bool isOwner_;
    bool isDemo_;
    bool personalPilot_;
    std::optional<QString> documentId_;

    std::optional<QString> conversationId_;
    bool busy_ = false;
    QPointer<Review> review_;

    documents::ChatList* list_ = nullptr;
    QPushButton* whatMissing_ = nullptr;
    MessageLine* error_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* camera_ = nullptr;
    QToolButton* gallery_ = nullptr;
    QLineEdit* question_ = nullptr;
    QToolButton* send_ = nullptr;
};

} // namespace kwantel
