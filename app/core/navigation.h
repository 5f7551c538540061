#pragma once
// Navigation primitives: pages with an app bar, navigation stacks whose push
// can be awaited for the page's result, the message area (snack bars),
// dialogs and bottom sheets.
#include "core/task.h"
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kwantel {

class Navigator;

// A screen on a navigation stack. It has an optional app bar (title, back
// button, actions) above its body. Closing it hands a result to whoever
// pushed it.
class Page : public QWidget {
    Q_OBJECT
  public:
    enum class Bar { none, titled };
    explicit Page(Bar bar = Bar::titled, QWidget* parent = nullptr);
    ~Page() override;

    void setTitle(const QString& title);
    QString title() const;
    // The layout below the app bar.
    QVBoxLayout* body() const { return body_; }
    // A scrolling column, at most `maxWidth` wide and centred, put into the
    // body on first use; the usual place for a page's content.
    QVBoxLayout* column(int maxWidth = 720);
    // A fresh content area at the end of the column in place of the previous
    // one, which is hidden at once and deleted once control is back in the
    // event loop: for pages that build their whole content again from their
    // state (after a load or a language change).
    QVBoxLayout* freshContent();
    QWidget* content() const { return content_; }
    // Adds a widget at the end of the app bar.
    void addAction(QWidget* action);
    // Lines the app bar's title up with a centred column at most `maxWidth`
    // wide whose content starts `inset` pixels inside it.
    void alignBarWith(int maxWidth, int inset);

    // Whether the back action may close this page (a mandatory page says no).
    bool canGoBack() const { return canGoBack_; }
    void setCanGoBack(bool can);
    // A page of several steps: the back action (the app bar's arrow, the
    // keyboard) first asks `step`, which gives true when it went back one
    // step itself; then the page stays. False lets the page close.
    void setBackStep(std::function<bool()> step) { backStep_ = std::move(step); }
    // Enables or disables the app bar's back arrow (a request under way).
    void setBackEnabled(bool on);
    // A page with a form says whether it holds what the user typed and has
    // not sent. Going back from it (Esc, Alt+Left, the back arrow, a click
    // beside its sheet) then asks first ("Discard what you typed?") in a
    // dialog that does not block: "Discard" closes the page, "Keep" (or Esc)
    // leaves it as it was. A page without typed input closes at once.
    void setHoldsInput(std::function<bool()> holds) { holdsInput_ = std::move(holds); }
    bool holdsInput() const { return holdsInput_ && holdsInput_(); }
    // Closes the page as the back action does: at once, or after asking
    // when it holds typed input.
    void leave();

    // Closes the page with a result; the pusher's await returns it. Closed
    // without one (back, Esc, the sidebar taking the stack back to its
    // first page), the page hands on its outcome instead.
    void close(QVariant result = {});
    Navigator* navigator() const;

    // What the page has done so far, for whoever opened it: a page that
    // changed something before it finished (stored a record, answered a
    // question) says so here, and its opener gets it however the page goes
    // (closed without a result, a sheet dismissed, the page destroyed with
    // its stack). Invalid until set.
    void setOutcome(QVariant outcome) { *outcome_ = std::move(outcome); }
    QVariant outcome() const { return *outcome_; }

    // A request that may create or change a record is under way while its
    // mark lives. A page takes the mark before it sends such a request
    // (`const Page::Change change = changing();` in the coroutine that
    // sends, kept there until the answer) and so hands on its outcome first:
    // false, unless it set one. Whoever opened it then learns that something
    // may have changed however and whenever the page goes, even when it goes
    // (the sidebar, Esc, a dismissed sheet) before the answer came, and the
    // opener's `whenSettled` is told once more when the last request under
    // way at the page's going has ended, so that it can look again once the
    // change is in.
    class Change {
      public:
        Change(Change&& other) noexcept = default;
        Change& operator=(Change&&) = delete;
        ~Change();

      private:
        friend class Page;
        struct State;
        explicit Change(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };
    [[nodiscard]] Change changing();
    // For whoever opens the page: `settled` runs (once, from the event loop)
    // when the page went while changes were under way and the last of them
    // has ended. Nothing runs when the page went with none under way.
    void whenSettled(std::function<void()> settled);
    // Whether the page is closing or closed (it waits for its deletion).
    bool isClosing() const { return closing_; }

    // Whether the pages under `scope` (a stack, the window) may go: true at
    // once when none of them holds typed input, else the answer to the one
    // question every way out asks ("Discard what you typed?"). "Keep" (or
    // Esc, or a question that is open already) gives false, and the caller
    // then leaves everything as it was.
    static Task<bool> mayLeave(QWidget* scope);
    // Asks "Discard what you typed?" over `context`'s window: true for
    // "Discard".
    static Task<bool> askDiscard(QWidget* context);

  Q_SIGNALS:
    void closed(QVariant result);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class Navigator;
    void updateBackButton();
    void placeBar();
    Task<> askToDiscard();

    QWidget* bar_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* back_ = nullptr;
    QHBoxLayout* actions_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
    bool canGoBack_ = true;
    bool closing_ = false;
    std::function<bool()> backStep_;
    std::function<bool()> holdsInput_;
    std::optional<std::pair<int, int>> barColumn_; // max width, inset
    // Shared, so that it can still be read once the page has gone.
    std::shared_ptr<QVariant> outcome_ = std::make_shared<QVariant>();
    std::shared_ptr<Change::State> changes_;
};

// Whether a text field under `root` holds text the user typed (and the
// program has not set since): what a form declares as its typed input
// (Page::setHoldsInput) when every typed text counts.
bool holdsTypedText(const QWidget* root);

// A stack of pages. The first page is the stack's base (it can be replaced);
// pushed pages cover it and go when they close.
class Navigator : public QStackedWidget {
    Q_OBJECT
  public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // Replaces the base widget; pushed pages stay above it.
    void setBase(QWidget* base);
    QWidget* base() const { return base_; }
    // Shows `page` on top; the result is what the page closes with (its
    // outcome when it was closed without one or by going back).
    Task<QVariant> push(Page* page);
    // The same without waiting.
    void show(Page* page);
    // Closes the top page when its back action is allowed. Returns whether
    // a page went.
    bool back();
    // Closes every pushed page, leaving the base, at once: for the program
    // (a session replaced).
    void popToBase();
    // Goes back to the base as the user does (the sidebar's entry of the
    // open section): asks first when a pushed page holds typed input, and
    // on "Keep" leaves every page as it was. Gives whether the pages went.
    Task<bool> leaveToBase();
    int depth() const { return int(pages_.size()); }
    QWidget* top() const;

    // The nearest navigator up the widget tree.
    static Navigator* of(QWidget* widget);

  Q_SIGNALS:
    void depthChanged(int depth);

  private:
    friend class Page;
    void remove(Page* page);

    QPointer<QWidget> base_;
    // Plain pointers: a page leaves this list from its `destroyed`, which a
    // widget sends while only its widget part is left, so it must not be
    // looked at as a Page there (only compared by address).
    QList<Page*> pages_;
};

// The app-wide message area: short messages over the bottom of a widget.
// Messages queue: each shows for its time, one after the other, so that a
// message said while another shows is seen too (a failure and the sentence
// after it). The same text said again while it shows or waits is not
// repeated.
class Messenger : public QObject {
    Q_OBJECT
  public:
    // How long one message shows.
    static constexpr int kShowMs = 4000;

    explicit Messenger(QWidget* host);
    void say(const QString& text);
    // A message worded again in the new language when the language changes
    // while it shows.
    void say(std::function<QString()> wording);
    // The messenger of the root that holds `widget`, or none.
    static Messenger* of(QWidget* widget);
    // The text said last (shown or still waiting), in the current language.
    QString lastText() const { return lastWording_ ? lastWording_() : QString(); }
    // The text on screen now, or empty.
    QString shownText() const;
    // The messages waiting for the one on screen.
    int waiting() const { return int(queue_.size()); }
    // Ends the message on screen, as its time running out does, and shows
    // the next one.
    void next();

  Q_SIGNALS:
    // A message came on screen.
    void shown(const QString& text);

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void place();
    void showNext();

    QPointer<QWidget> host_;
    QPointer<QFrame> bar_;
    QPointer<QLabel> barText_;
    QList<std::function<QString()>> queue_;
    std::function<QString()> lastWording_;
    int shownTicket_ = 0;
};

// Shows `text` in the nearest message area; nothing when there is none.
void say(QWidget* context, const QString& text);
void say(QWidget* context, std::function<QString()> wording);

namespace dialogs {

struct Choice {
    QString label;
    QVariant value;
    bool primary = false;
};

// A modal dialog over `context`'s window with a title, a text and buttons.
// Gives the value of the chosen button, or nothing when it was dismissed
// (Esc or closing). `dismissible` false ignores Esc.
Task<std::optional<QVariant>> choose(QWidget* context, const QString& title, const QString& text,
                                     QList<Choice> choices, bool dismissible = true,
                                     const QString& objectName = {});

// A dialog with the given content; it closes when `accept` or `reject` of
// the returned dialog is called. Gives true for accept.
Task<bool> run(class QDialog* dialog);

// A button of a dialog or sheet is never auto-default: Enter in a field
// clicks only the button the dialog set as its default (`setDefault`, its
// primary action), and a button that had the focus (a chip, a choice) never
// becomes the default. The keyboard rules (core/keyboard.h) apply this to
// every button of every dialog as it shows; `run` to all it holds at once.
void keepOffDefault(class QPushButton* button);

// Dims the window under `dialog` while the dialog is shown (`run` does this
// for every dialog it runs).
void dimBehind(class QDialog* dialog);

// Keeps a small dialog over `context`'s window as wide as its texts need in
// every language (never wider than the window) and as tall as its wrapped
// texts need, again whenever one changes (a refusal appears), at most the
// window's height; and over the middle of the window when it shows. No label
// or message is cut, no button squeezed.
void keepFitted(class QDialog* dialog, QWidget* context);

// A bottom sheet: a modal dialog along the bottom of the window.
class QDialog* bottomSheet(QWidget* context, const QString& objectName = {});

// A bottom sheet with a drag handle whose content scrolls when it is taller
// than the window. Fill `layout`, then call fit() before running it.
struct ScrollingSheet {
    class QDialog* dialog;
    QWidget* content;
    class QVBoxLayout* layout;
    void fit(QWidget* context) const;
};
ScrollingSheet scrollingSheet(QWidget* context, const QString& objectName, int margin, int spacing);

// Shows `page` in a bottom sheet over `context`'s window (at most the
// window's height, its content scrolling inside the page) until the page
// closes; gives what it closed with (its outcome when the sheet was
// dismissed).
Task<QVariant> runPage(QWidget* context, Page* page);

} // namespace dialogs

} // namespace kwantel
