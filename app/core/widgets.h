#pragma once
// Small shared widgets and label helpers: cards, message lines, the primary
// button, card buttons, tiles and a spinner. Screens build from these instead of
// styling widgets one by one; the busy state of a screen's requests belongs
// to the action helper (core/action.h).
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kwantel {

// A white rounded card with a vertical layout.
class Card : public QFrame {
    Q_OBJECT
  public:
    explicit Card(QWidget* parent = nullptr);
    QVBoxLayout* layout() const { return layout_; }

  private:
    QVBoxLayout* layout_;
};

// A tooltip for service or user text: shown as it is, never as markup (a
// tooltip renders anything that looks like markup as rich text), and cut to
// bidi::paragraph, since a tool tip lays its text out whole. Every tool tip
// goes through here (a test reads the library for it).
QString plainToolTip(const QString& text);

// A label of service or user text in plain text, which may wrap: what it
// measures, lays out and paints is its text cut to bidi::paragraph (a few
// thousand characters), so that a note of millions of characters never
// holds the window when it shows or at a resize. Its own `setText` cuts at
// once; a text given through QLabel's (a `QLabel*` kept by a screen) is cut
// before the label first measures or paints it. `text()` gives what it
// shows; what is sent or copied is taken from the screen's data, whole.
class TextLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TextLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Cuts a text that QLabel's own setText left whole.
    void cutShown() const;
};

// A label for service or user text: plain text, wrapping, on the interface's
// leading side whatever its own direction (see alignLeading), cut as a
// TextLabel cuts.
TextLabel* textLabel(QWidget* parent, const QString& role = {}, const QString& objectName = {});
// A plain-text label that shows `text` at once.
TextLabel* plainLabel(QWidget* parent, const QString& text, const QString& role = {},
                      const QString& objectName = {});
// The red error line and the green info line: hidden while empty. An error
// line that gets a new message is scrolled into sight in the scroll areas
// around it, once it is laid out; one that has shown a message keeps its
// room when the message goes, so that nothing below it moves.
class MessageLine : public TextLabel {
    Q_OBJECT
  public:
    enum class Kind { error, info };
    MessageLine(Kind kind, QWidget* parent = nullptr);
    void setMessage(const QString& text);
    // A message worded again in the new language after a language change.
    void setMessage(std::function<QString()> wording);
    void clear() { setMessage(QString()); }

  private:
    void bringIntoSight();
    void keepPlace();

    Kind kind_;
    std::function<QString()> wording_;
    bool sightPending_ = false;
};

QPushButton* primaryButton(QWidget* parent, const QString& objectName = {});

// `text` laid out in `width` pixels of `font`, cut with "…" at the end of
// line `lines` when it needs more lines. A text longer than `lines` lines
// could hold is cut first (bidi::oneLine, bidi::kOneLineMost characters a
// line), so that it is never laid out whole.
QString elideLines(const QString& text, const QFont& font, int width, int lines);
// How many lines `text` takes laid out so, at most `most` (none when empty).
int lineCount(const QString& text, const QFont& font, int width, int most);

// One line of service or user text, cut with "…" where its room ends, in
// its own direction on the interface's leading side. `text()` keeps the
// whole text; what is measured and drawn is cut first (bidi::oneLine). It
// asks for the width of its text and takes less where the layout has less:
// a short text (a code) keeps its width, a longer one gives way down to a
// few characters (with a `QSizePolicy::Ignored` width it takes only what
// the layout gives).
class LineLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LineLabel(QWidget* parent = nullptr, const QString& role = {}, const QString& objectName = {});
    // What the label shows at its present width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The width of the cut text, kept until the text or the font changes.
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable int measuredWidth_ = -1;
};

// Empties `layout`, nested layouts included: its widgets leave sight at once
// and are deleted once control is back in the event loop (a part built again
// from its state).
void clearLayout(class QLayout* layout);

// Keeps a wrapping label on the interface's leading side whatever the
// direction of its own text (a Dutch name in the Arabic interface).
void alignLeading(QLabel* label);
// A card that acts as a button (a choice card, a filter tile): any content in
// its layout, drawn by the stylesheet through its "role" property; a dynamic
// property "selected" follows the checked state.
class CardButton : public QAbstractButton {
    Q_OBJECT
  public:
    CardButton(const QString& role, const QString& objectName, QWidget* parent = nullptr);
    QVBoxLayout* layout() const { return layout_; }
    // Re-applies the stylesheet after a dynamic property changed.
    static void repolish(QWidget* widget);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QVBoxLayout* layout_;
};

// A card that reacts to a click, Enter and Space.
class Tile : public QFrame {
    Q_OBJECT
  public:
    explicit Tile(QWidget* parent = nullptr);
    void setClickable(bool on);
    bool clickable() const { return clickable_; }

  Q_SIGNALS:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool clickable_ = true;
};

// An indeterminate progress ring.
class Spinner : public QWidget {
    Q_OBJECT
  public:
    explicit Spinner(QWidget* parent = nullptr, int size = 22, QColor color = QColor(0x12, 0x61, 0x53));
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    int size_;
    QColor color_;
    int angle_ = 0;
    int timer_ = 0;
};

} // namespace kwantel
