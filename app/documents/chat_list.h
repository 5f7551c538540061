#pragma once
// The message list of the document chat: the conversation decoded once into
// plain rows, a model over them, a delegate that paints each message as a
// bubble (with its figure boxes, next-step card and review link), and a list
// view that also carries one widget above the messages (the introduction)
// and one below them (the open invoice review).
#include "core/json.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>

class QTextLayout;

#include <memory>
#include <optional>

namespace kwantel::documents {

struct FigureCard {
    QString label;
    QString amount; // already written as euros
    QString start;
    QString end;
    QString sourceCount;
    QString status;
    bool operator==(const FigureCard&) const = default;
};

struct ChatMessage {
    bool mine = false;
    QString body;
    QList<FigureCard> figures;
    bool hasNextAction = false;
    QString nextCode;
    QString asOf;
    std::optional<QString> documentId;
    bool operator==(const ChatMessage&) const = default;
};

// The button label of a next-step code, or nothing for a code without one.
std::optional<QString> nextActionLabel(const QString& code);

// Reads a conversation's "messages" (anything that is not a list gives no
// rows; an item that is not a map is a service message without text).
QList<ChatMessage> decodeMessages(const Json& messages);

// Where a painted piece of a bubble sits, relative to its row, before
// mirroring for right to left.
struct Piece {
    enum class Kind { body, figureBox, stepBox, stepHeading, stepNote, stepButton, ownerNote, reviewLink };
    Kind kind;
    QRect rect;
    QString text;
    // The text shaped and laid out at the piece's width, for painting.
    std::shared_ptr<QTextLayout> shaped;
};

struct BubbleGeometry {
    int key = -1;
    int height = 0;
    QRect bubble;
    QList<Piece> pieces;
};

class ChatModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum class Kind { header, message, footer };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    Kind kind(int row) const;
    const ChatMessage* message(int row) const;
    int messageCount() const { return int(messages_.size()); }
    // The row of message `i`.
    int rowOfMessage(int i) const { return 1 + i; }
    int footerRow() const { return footer_ ? 1 + messageCount() : -1; }

    // Replaces the messages. When the shown ones are the start of the new
    // list only the new ones are added, so the view keeps its place.
    // Gives whether any message was added.
    bool setMessages(QList<ChatMessage> messages);
    void setFooterShown(bool shown);

    BubbleGeometry& geometry(int row) { return geometry_[row - 1]; }
    // Drops every cached bubble layout (language or font changed).
    void invalidate();

  private:
    QList<ChatMessage> messages_;
    QList<BubbleGeometry> geometry_;
    bool footer_ = false;
};

class ChatList;

class ChatDelegate : public QAbstractItemDelegate {
    Q_OBJECT
  public:
    explicit ChatDelegate(ChatList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The layout of a message row at the list's current width.
    const BubbleGeometry& geometry(int row) const;
    // A piece's rectangle in the row, mirrored for the current direction.
    QRect placed(const QRect& rowRect, const QRect& logical) const;
    void notifySizeChanged(const QModelIndex& index) { Q_EMIT sizeHintChanged(index); }

  private:
    ChatList* list_;
};

class ChatList : public QListView {
    Q_OBJECT
  public:
    explicit ChatList(QWidget* parent = nullptr);

    ChatModel* chatModel() const { return model_; }
    ChatDelegate* chatDelegate() const { return delegate_; }

    // The widgets above and below the messages; the list places them, the
    // caller owns them.
    void setHeader(QWidget* header);
    void setFooter(QWidget* footer);
    QWidget* footer() const { return footer_; }

    // Only the owner gets the next-step buttons; they are disabled while busy.
    void setOwner(bool owner);
    bool owner() const { return owner_; }
    void setBusy(bool busy);
    bool busy() const { return busy_; }

    // Replaces the messages; scrolls to the end when messages were added.
    void showMessages(QList<ChatMessage> messages);
    // Lays every bubble out again (after a language change).
    void relayout();

    // The width of the centred column the bubbles stand in, and its left edge.
    int columnWidth() const;
    int columnLeft() const;

    enum class Button { nextAction, review };
    // A message's button in viewport coordinates (empty when it has none).
    QRect buttonRect(int messageIndex, Button button) const;

    // Scrolls the least that brings `widget` (inside the widget above or
    // below the messages) fully into view, or its top when it is taller
    // than the view.
    void reveal(QWidget* widget);

    void doItemsLayout() override;

  Q_SIGNALS:
    void nextActionClicked(const QString& code);
    void reviewClicked(const QString& documentId);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    friend class ChatDelegate;
    struct Hit {
        int row = -1;
        Piece::Kind kind = Piece::Kind::body;
        bool operator==(const Hit&) const = default;
    };
    std::optional<Hit> hitAt(const QPoint& pos) const;
    bool enabled(const Hit& hit) const;
    void trigger(const Hit& hit);
    void placeExtras();
    int extraHeight(QWidget* widget) const;
    void extraChanged(QWidget* widget);
    void ensureFocusVisible(QWidget* focused);

    ChatModel* model_;
    ChatDelegate* delegate_;
    QPointer<QWidget> header_;
    QPointer<QWidget> footer_;
    int headerHeight_ = -1; // as the last layout saw them
    int footerHeight_ = -1;
    bool owner_ = false;
    bool busy_ = false;
    std::optional<Hit> hovered_;
    std::optional<Hit> pressed_;
};

} // namespace kwantel::documents
