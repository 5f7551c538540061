#include "core/navigation.h"

#include "core/async.h"
#include "core/icons.h"
#include "core/keyboard.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace kwantel {

// --- Page -------------------------------------------------------------------

Page::Page(Bar bar, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (bar == Bar::titled) {
        bar_ = new QWidget(this);
        bar_->setObjectName(QStringLiteral("appBar"));
        auto* row = new QHBoxLayout(bar_);
        // The title lines up with the 16 pixels of the page's column.
        row->setContentsMargins(16, 6, 16, 6);
        back_ = new QToolButton(bar_);
        back_->setObjectName(QStringLiteral("back"));
        back_->setAutoRaise(true);
        back_->setIconSize(QSize(22, 22));
        connect(back_, &QToolButton::clicked, this, [this] {
            if (auto* nav = navigator())
                nav->back();
        });
        title_ = new TextLabel(bar_);
        title_->setObjectName(QStringLiteral("pageTitle"));
        title_->setProperty("role", "heading");
        // A long title wraps rather than holding a narrow window wide.
        title_->setWordWrap(true);
        // A title from the service ("1100 Bank", "Adyen") reads in its own
        // direction and still stands on the leading side, by the back arrow.
        alignLeading(title_);
        actions_ = new QHBoxLayout;
        actions_->setSpacing(4);
        row->addWidget(back_);
        row->addWidget(title_, 1);
        row->addLayout(actions_);
        outer->addWidget(bar_);
        l10n::live(back_, [this] {
            // Back points to the start of the line: left, or right in Arabic.
            back_->setIcon(
                icons::icon(l10n::rightToLeft() ? QStringLiteral("arrow") : QStringLiteral("arrow-back"),
                            icons::kBrand, 22));
            back_->setToolTip(l10n::tr("Terug", "Back", "رجوع"));
            back_->setAccessibleName(back_->toolTip());
        });
    }
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(body_, 1);
    // Esc and Alt+Left are the keyboard rules' (core/keyboard.h), for the
    // whole window: a shortcut of each page would match the key along with
    // the page that holds it (the home screen holds the sections' pages),
    // and the toolkit fires none of two shortcuts that match.
}

void Page::setTitle(const QString& title) {
    setWindowTitle(title);
    if (title_)
        title_->setText(title);
}

QString Page::title() const {
    return windowTitle();
}

QVBoxLayout* Page::freshContent() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget;
    column()->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QVBoxLayout* Page::column(int maxWidth) {
    if (column_)
        return column_;
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("page"));
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(16, 16, 16, 24);
    auto* holder = new QWidget(canvas);
    holder->setMaximumWidth(maxWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(holder);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    auto* stack = new QVBoxLayout;
    stack->addWidget(holder);
    stack->addStretch(1);
    row->addStretch(0);
    row->addLayout(stack, 1);
    row->addStretch(0);
    scroll->setWidget(canvas);
    body_->addWidget(scroll);
    return column_;
}

void Page::addAction(QWidget* action) {
    if (actions_)
        actions_->addWidget(action);
}

void Page::alignBarWith(int maxWidth, int inset) {
    barColumn_ = {maxWidth, inset};
    if (bar_)
        l10n::live(bar_, [this] { placeBar(); });
}

void Page::placeBar() {
    if (!bar_ || !barColumn_)
        return;
    const auto [maxWidth, inset] = *barColumn_;
    constexpr int kTop = 6;
    const int side = std::max(8, (width() - std::min(width(), maxWidth)) / 2 + inset);
    // The title follows the back button when there is one.
    const int before =
        back_ && !back_->isHidden() ? back_->sizeHint().width() + bar_->layout()->spacing() : 0;
    const int leading = std::max(8, side - before);
    if (l10n::rightToLeft())
        bar_->layout()->setContentsMargins(side, kTop, leading, kTop);
    else
        bar_->layout()->setContentsMargins(leading, kTop, side, kTop);
}

void Page::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBar();
}

void Page::setCanGoBack(bool can) {
    canGoBack_ = can;
    updateBackButton();
}

void Page::updateBackButton() {
    if (!back_)
        return;
    Navigator* nav = navigator();
    back_->setVisible(canGoBack_ && nav && nav->pages_.contains(this));
    placeBar();
}

void Page::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateBackButton();
}

struct Page::Change::State {
    int underWay = 0;
    bool gone = false;
    std::function<void()> settled;
};

Page::~Page() {
    if (changes_)
        changes_->gone = true;
}

Page::Change Page::changing() {
    if (!changes_)
        changes_ = std::make_shared<Change::State>();
    ++changes_->underWay;
    if (!outcome_->isValid())
        *outcome_ = false;
    return Change(changes_);
}

void Page::whenSettled(std::function<void()> settled) {
    if (!changes_)
        changes_ = std::make_shared<Change::State>();
    changes_->settled = std::move(settled);
}

Page::Change::~Change() {
    if (!state_ || --state_->underWay > 0 || !state_->gone || !state_->settled)
        return;
    // From the event loop: the mark ends while the sending coroutine unwinds.
    QMetaObject::invokeMethod(qApp, std::exchange(state_->settled, {}), Qt::QueuedConnection);
}

void Page::close(QVariant result) {
    if (closing_)
        return;
    closing_ = true;
    if (changes_) {
        changes_->gone = true;
        // A page that closes with a result of its own has its answer: the
        // opener acts on that result alone.
        if (result.isValid())
            changes_->settled = nullptr;
    }
    if (!result.isValid())
        result = *outcome_;
    Q_EMIT closed(result);
    if (auto* nav = navigator())
        nav->remove(this);
    else
        deleteLater();
}

bool holdsTypedText(const QWidget* root) {
    if (!root)
        return false;
    for (const QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (edit->isModified() && !edit->isReadOnly())
            return true;
    for (const QTextEdit* edit : root->findChildren<QTextEdit*>())
        if (edit->document()->isModified() && !edit->isReadOnly())
            return true;
    for (const QPlainTextEdit* edit : root->findChildren<QPlainTextEdit*>())
        if (edit->document()->isModified() && !edit->isReadOnly())
            return true;
    return false;
}

void Page::leave() {
    if (holdsInput())
        askToDiscard();
    else
        close();
}

Task<> Page::askToDiscard() {
    const bool discard = co_await askDiscard(this);
    if (discard)
        close();
}

namespace {
// One question at a time, whichever way out asked it.
bool askingToDiscard = false;

bool holdsInputIn(const QList<Page*>& pages) {
    return std::any_of(pages.cbegin(), pages.cend(),
                       [](const Page* page) { return !page->isClosing() && page->holdsInput(); });
}
} // namespace

Task<bool> Page::askDiscard(QWidget* context) {
    if (askingToDiscard)
        co_return false;
    askingToDiscard = true;
    const auto done = qScopeGuard([] { askingToDiscard = false; });
    QList<dialogs::Choice> choices;
    choices.append({l10n::tr("Weggooien", "Discard", "تجاهل"), QStringLiteral("discard")});
    choices.append({l10n::tr("Houden", "Keep", "إبقاء"), QStringLiteral("keep"), true});
    const QString title =
        l10n::tr("Wat u typte weggooien?", "Discard what you typed?", "هل تريد تجاهل ما كتبته؟");
    const std::optional<QVariant> answer = co_await dialogs::choose(context, title, {}, std::move(choices),
                                                                    true, QStringLiteral("discardDialog"));
    co_return answer && answer->toString() == QLatin1String("discard");
}

Task<bool> Page::mayLeave(QWidget* scope) {
    if (!scope)
        co_return true;
    QList<Page*> pages = scope->findChildren<Page*>();
    if (auto* page = qobject_cast<Page*>(scope))
        pages.append(page);
    if (!holdsInputIn(pages))
        co_return true;
    co_return co_await askDiscard(scope);
}

void Page::setBackEnabled(bool on) {
    if (back_)
        back_->setEnabled(on);
}

Navigator* Page::navigator() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(w))
            return nav;
    return nullptr;
}

// --- Navigator --------------------------------------------------------------

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    keyboard::install();
}

Navigator::~Navigator() {
    // The pages go with the stack; their going must not reach back into a
    // stack that is half destroyed.
    // (Closed pages wait for their deferred delete, so ask every child.)
    for (Page* page : findChildren<Page*>(Qt::FindDirectChildrenOnly))
        disconnect(page, nullptr, this, nullptr);
}

void Navigator::setBase(QWidget* base) {
    QWidget* old = base_;
    base_ = base;
    insertWidget(0, base);
    if (pages_.isEmpty())
        setCurrentWidget(base);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
}

QWidget* Navigator::top() const {
    return pages_.isEmpty() ? base_.data() : pages_.last();
}

void Navigator::show(Page* page) {
    addWidget(page);
    pages_.append(page);
    setCurrentWidget(page);
    page->updateBackButton();
    connect(page, &QObject::destroyed, this, [this, page] {
        pages_.removeAll(page);
        if (QWidget* t = top())
            setCurrentWidget(t);
        Q_EMIT depthChanged(depth());
    });
    Q_EMIT depthChanged(depth());
}

Task<QVariant> Navigator::push(Page* page) {
    Completer<QVariant> result;
    connect(page, &Page::closed, page,
            [result](QVariant value) mutable { result.complete(std::move(value)); });
    // A page destroyed without closing (its stack went) hands on its outcome.
    connect(page, &QObject::destroyed,
            [result, outcome = page->outcome_]() mutable { result.complete(*outcome); });
    show(page);
    return resultOf(result);
}

bool Navigator::back() {
    if (pages_.isEmpty())
        return false;
    Page* page = pages_.last();
    if (!page->canGoBack())
        return false;
    if (page->backStep_ && page->backStep_())
        return true;
    page->leave();
    return true;
}

void Navigator::popToBase() {
    // A page's closing may take others with it.
    const QList<QPointer<Page>> pages(pages_.cbegin(), pages_.cend());
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (*it)
            (*it)->close();
}

Task<bool> Navigator::leaveToBase() {
    if (holdsInputIn(pages_)) {
        const bool discard = co_await Page::askDiscard(this);
        if (!discard)
            co_return false;
    }
    popToBase();
    co_return true;
}

void Navigator::remove(Page* page) {
    pages_.removeAll(page);
    removeWidget(page);
    page->hide();
    page->deleteLater();
    if (QWidget* t = top())
        setCurrentWidget(t);
    Q_EMIT depthChanged(depth());
}

Navigator* Navigator::of(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(w); nav && nav != widget)
            return nav;
    return nullptr;
}

// --- Messenger --------------------------------------------------------------

Messenger::Messenger(QWidget* host) : QObject(host), host_(host) {
    setObjectName(QStringLiteral("messenger"));
    host->installEventFilter(this);
}

void Messenger::say(const QString& text) {
    say([text] { return text; });
}

void Messenger::say(std::function<QString()> wording) {
    if (!host_ || !wording)
        return;
    const QString text = wording();
    // Said again while it shows or waits: once is enough.
    const QString latest = queue_.isEmpty() ? shownText() : queue_.last()();
    if (!latest.isEmpty() && latest == text)
        return;
    lastWording_ = wording;
    queue_.append(std::move(wording));
    if (!bar_)
        showNext();
}

QString Messenger::shownText() const {
    return bar_ && barText_ ? barText_->text() : QString();
}

void Messenger::next() {
    if (bar_) {
        bar_->hide();
        bar_->deleteLater();
        bar_ = nullptr;
    }
    showNext();
}

void Messenger::showNext() {
    if (!host_ || queue_.isEmpty())
        return;
    std::function<QString()> wording = queue_.takeFirst();
    auto* bar = new QFrame(host_);
    bar->setObjectName(QStringLiteral("snackbar"));
    bar->setProperty("role", "snackbar");
    // A message only tells: a click on it reaches what lies under it.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    // Wrapping, on the interface's leading side whatever the text starts
    // with ("Exception: ..." starts with Latin text in every language).
    auto* label = plainLabel(bar, wording(), {}, QStringLiteral("snackbarText"));
    // Worded again when the language changes while it shows.
    l10n::live(label, [label, wording = std::move(wording)] { label->setText(wording()); });
    row->addWidget(label);
    bar_ = bar;
    barText_ = label;
    place();
    bar->show();
    bar->raise();
    const int ticket = ++shownTicket_;
    QTimer::singleShot(kShowMs, bar, [this, ticket] {
        if (ticket == shownTicket_)
            next();
    });
    Q_EMIT shown(label->text());
}

void Messenger::place() {
    if (!host_ || !bar_)
        return;
    const int width = std::min(host_->width() - 32, 560);
    bar_->setFixedWidth(std::max(width, 120));
    bar_->adjustSize();
    bar_->move((host_->width() - bar_->width()) / 2, host_->height() - bar_->height() - 24);
}

bool Messenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

Messenger* Messenger::of(QWidget* widget) {
    if (!widget)
        return nullptr;
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* m = w->findChild<Messenger*>(QStringLiteral("messenger"), Qt::FindDirectChildrenOnly))
            return m;
    if (QWidget* win = widget->window())
        return win->findChild<Messenger*>(QStringLiteral("messenger"));
    return nullptr;
}

void say(QWidget* context, const QString& text) {
    if (auto* m = Messenger::of(context))
        m->say(text);
}

void say(QWidget* context, std::function<QString()> wording) {
    if (auto* m = Messenger::of(context))
        m->say(std::move(wording));
}

// --- Dialogs ----------------------------------------------------------------

namespace dialogs {

namespace {

// The control a dialog or sheet gives the keyboard to when it opens: the one
// its content chose (`setFocus` before it showed), else its first control in
// Tab order.
QWidget* firstControl(QDialog* dialog) {
    const auto usable = [dialog](QWidget* w) {
        return w && w != dialog && dialog->isAncestorOf(w) && w->isVisibleTo(dialog) && w->isEnabled();
    };
    if (QWidget* chosen = dialog->focusWidget(); usable(chosen) && chosen->focusPolicy() != Qt::NoFocus)
        return chosen;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        // A scrolling area is where the controls are, not one of them.
        if (usable(w) && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QScrollArea*>(w))
            return w;
    return nullptr;
}

class Dialog final : public QDialog {
  public:
    using QDialog::QDialog;
    bool dismissible = true;
    // A bottom sheet stands along the bottom of this window.
    QPointer<QWidget> sheetOf;
    // The page a sheet shows: the user dismissing the sheet (Esc, closing
    // it, a click beside it) goes back from the page, which asks first when
    // it holds typed input. (`reject` called by the program closes at once.)
    QPointer<Page> page;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && !dismissible)
            return;
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && asksFirst())
            return;
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (!dismissible || asksFirst()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        if (!sheetOf)
            return;
        QTimer::singleShot(0, this, [this] {
            placeSheet();
            // A window without a frame is not always given the keyboard:
            // take it, so that Esc, Tab and the arrows act in the sheet.
            activateWindow();
            if (QWidget* control = firstControl(this))
                control->setFocus(Qt::TabFocusReason);
            else
                setFocus(Qt::TabFocusReason);
        });
    }
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        // A sheet that grows or shrinks stays on the window's bottom edge.
        if (sheetOf && isVisible())
            placeSheet();
    }

  private:
    // A sheet whose page holds typed input asks before it goes.
    bool asksFirst() {
        if (!page || !page->holdsInput())
            return false;
        page->leave();
        return true;
    }
    void placeSheet() {
        if (!sheetOf)
            return;
        const QPoint bottom = sheetOf->mapToGlobal(QPoint(sheetOf->width() / 2, sheetOf->height()));
        move(bottom.x() - width() / 2, bottom.y() - height());
    }
};

// What the window behind a bottom sheet shows while the sheet stands on it,
// dimmed, in a window of its own over the window's content with a hole where
// the sheet is: a click on it closes the sheet, as Esc does. The window
// behind cannot take the click itself, since the sheet blocks it; this one
// belongs to the sheet and is not blocked. It shows a picture of the window
// (an opaque window shows the same on every desktop, with or without a
// compositor), taken again whenever the window paints.
class SheetScrim final : public QWidget {
  public:
    SheetScrim(QWidget* window, QDialog* sheet)
        : QWidget(sheet, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::NoDropShadowWindowHint),
          window_(window), sheet_(sheet) {
        setObjectName(QStringLiteral("sheetScrim"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        window->installEventFilter(this);
        sheet->installEventFilter(this);
        // Pictures of a busy window are taken at most this often.
        again_.setSingleShot(true);
        again_.setInterval(100);
        QObject::connect(&again_, &QTimer::timeout, this, [this] { snap(); });
    }

    // The window behind painted: its picture is taken again soon.
    void windowPainted() {
        if (!snapping_ && isVisible() && !again_.isActive())
            again_.start();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x0A, 0x1F, 0x1A));
        painter.drawPixmap(0, 0, picture_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (!pressed_ || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        pressed_ = false;
        // As Esc: a sheet that may not be dismissed stays.
        if (sheet_)
            sheet_->close();
    }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == sheet_) {
            if (type == QEvent::Show)
                QTimer::singleShot(0, this, [this] { cover(); });
            else if (type == QEvent::Hide)
                hide();
            else if ((type == QEvent::Move || type == QEvent::Resize) && isVisible())
                shapeHole();
        } else if (watched == window_ && (type == QEvent::Move || type == QEvent::Resize) && isVisible()) {
            cover();
        }
        return false;
    }

  private:
    void cover() {
        if (!window_ || !sheet_ || !sheet_->isVisible())
            return;
        setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
        snap();
        shapeHole();
        if (!isVisible())
            show();
    }
    void snap() {
        if (!window_)
            return;
        snapping_ = true;
        picture_ = window_->grab();
        snapping_ = false;
        update();
    }
    void shapeHole() {
        if (!sheet_)
            return;
        const QRect hole(sheet_->geometry().topLeft() - geometry().topLeft(), sheet_->size());
        setMask(QRegion(rect()).subtracted(QRegion(hole)));
    }

    QPointer<QWidget> window_;
    // As a widget: while the sheet goes, only its widget part is left when
    // this, its child, goes with it.
    QPointer<QWidget> sheet_;
    QPixmap picture_;
    QTimer again_;
    bool snapping_ = false;
    bool pressed_ = false;
};

// A dimmed layer over a window while a dialog or sheet stands on it: it
// follows the window's size and the dialog's visibility and goes with the
// dialog. Over a bottom sheet's window it also tells the sheet's scrim when
// the window paints (the layer paints whenever anything under it does).
class Dimmer final : public QWidget {
  public:
    Dimmer(QWidget* window, QDialog* dialog) : QWidget(window), window_(window), dialog_(dialog) {
        setObjectName(QStringLiteral("dimmer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        dialog->installEventFilter(this);
        QObject::connect(dialog, &QDialog::finished, this, &QWidget::hide);
        QObject::connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
        setVisible(dialog->isVisible());
        raise();
    }
    QPointer<SheetScrim> scrim;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x0A, 0x1F, 0x1A, 110));
        if (scrim)
            scrim->windowPainted();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Resize)
            setGeometry(window_->rect());
        else if (watched != window_ && event->type() == QEvent::Show) {
            setGeometry(window_->rect());
            show();
            raise();
        } else if (watched != window_ && event->type() == QEvent::Hide)
            hide();
        else if (watched == window_ && event->type() == QEvent::WindowActivate && dialog_ &&
                 dialog_->isVisible()) {
            // The window manager gave the keyboard to the window the dialog
            // blocks (a click on its dimmed part): typing and Esc would go
            // nowhere. The dialog takes it back, once this activation is over.
            QMetaObject::invokeMethod(
                this, [this] { giveBackKeyboard(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void giveBackKeyboard() {
        if (!dialog_ || !dialog_->isVisible() || !window_ || QApplication::activeWindow() != window_)
            return;
        // The innermost dialog open over it (a calendar over this dialog).
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible())
            top = dialog_;
        top->raise();
        top->activateWindow();
    }

    QWidget* window_;
    QPointer<QDialog> dialog_;
};
} // namespace

namespace {
// Keeps a dialog as tall as its layout wants at the dialog's width. A
// window takes its minimum size from its layout, which counts a label that
// wraps at its widest (one line): a sentence that wraps to two lines at the
// dialog's width, shown after the dialog opened (a refusal under a field),
// would otherwise be cut to its first line. `Mode::exact` (keepFitted) also
// takes the height back when the content shrinks and keeps the dialog over
// the middle of its window; `Mode::grow` only grows it, so that nothing
// moves under the pointer when a line goes.
// The size is the program's: it is fixed (least and most alike) as the
// dialog shows, before the window system maps it, and again at each fit. A
// window manager then offers no resizing and draws no resize handle along
// the dialog's bottom, which under the buttons reads as a cut strip or the
// top of a further field; nor can a drag make the dialog cut its content.
class DialogFit final : public QObject {
  public:
    enum class Mode { exact, grow };
    DialogFit(QDialog* dialog, QWidget* window, Mode mode)
        : QObject(dialog), dialog_(dialog), window_(window), mode_(mode) {
        setObjectName(QStringLiteral("dialogFit"));
        dialog->installEventFilter(this);
        if (mode_ == Mode::exact)
            fit();
    }
    void fit() {
        pending_ = false;
        QLayout* layout = dialog_ ? dialog_->layout() : nullptr;
        if (!layout || !window_ || (mode_ == Mode::grow && !dialog_->isVisible()))
            return;
        layout->activate();
        // As wide as it is, or as its content needs (texts in another
        // language), never wider than the window.
        const int width = std::min(std::max(dialog_->width(), layout->totalMinimumSize().width()),
                                   std::max(window_->width(), dialog_->width()));
        const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                       : layout->totalSizeHint().height();
        int height = std::min(std::max(wanted, layout->totalMinimumSize().height()), window_->height());
        if (mode_ == Mode::grow)
            height = std::max(height, dialog_->height());
        const QSize size(width, height);
        if (dialog_->minimumSize() != size || dialog_->maximumSize() != size)
            dialog_->setFixedSize(size);
        else if (dialog_->size() != size)
            dialog_->resize(size);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event's type first: a dialog going (its children removed from it
        // while it is destroyed) is no QDialog any more, and a guarded pointer
        // of that type must not be looked at then.
        // Showing: fitted now, so that the window system maps it at its
        // fixed size (the event comes before the window is mapped).
        if (event->type() == QEvent::Show && watched == dialog_)
            fit();
        if (event->type() == QEvent::LayoutRequest && !pending_ && watched == dialog_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { fit(); });
        }
        // Over the middle of its window, wherever a window manager would put
        // it (once mapped too: some place a new window themselves).
        if (mode_ == Mode::exact && event->type() == QEvent::Show && window_ && watched == dialog_) {
            center();
            QTimer::singleShot(0, this, [this] { center(); });
        }
        return false;
    }

  private:
    void center() {
        if (dialog_ && window_)
            dialog_->move(window_->mapToGlobal(window_->rect().center()) - dialog_->rect().center());
    }

    QPointer<QDialog> dialog_;
    QPointer<QWidget> window_;
    Mode mode_;
    bool pending_ = false;
};
} // namespace

void dimBehind(QDialog* dialog) {
    QWidget* parent = dialog ? dialog->parentWidget() : nullptr;
    if (!parent || dialog->property("dimmed").toBool())
        return;
    dialog->setProperty("dimmed", true);
    auto* dimmer = new Dimmer(parent->window(), dialog);
    if (auto* sheet = dynamic_cast<Dialog*>(dialog); sheet && sheet->sheetOf)
        dimmer->scrim = new SheetScrim(sheet->sheetOf, sheet);
    // A sheet fits itself; a dialog keeps what it shows whole (see DialogFit).
    else if (!dialog->findChild<QObject*>(QStringLiteral("dialogFit"), Qt::FindDirectChildrenOnly))
        new DialogFit(dialog, parent->window(), DialogFit::Mode::grow);
}

void keepFitted(QDialog* dialog, QWidget* context) {
    QWidget* window = context->window();
    dialog->setFixedWidth(std::min(440, std::max(320, window->width() - 40)));
    if (auto* grow = dialog->findChild<DialogFit*>(QStringLiteral("dialogFit"), Qt::FindDirectChildrenOnly))
        delete grow;
    new DialogFit(dialog, window, DialogFit::Mode::exact);
}

void keepOffDefault(QPushButton* button) {
    if (button && button->autoDefault() && qobject_cast<QDialog*>(button->window()))
        button->setAutoDefault(false);
}

Task<bool> run(QDialog* dialog) {
    keyboard::install();
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        keepOffDefault(button);
    dimBehind(dialog);
    Completer<bool> result;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [result](int code) mutable { result.complete(code == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, [result]() mutable { result.complete(false); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return resultOf(result);
}

Task<std::optional<QVariant>> choose(QWidget* context, const QString& title, const QString& text,
                                     QList<Choice> choices, bool dismissible, const QString& objectName) {
    auto* dialog = new Dialog(context ? context->window() : nullptr);
    dialog->dismissible = dismissible;
    dialog->setObjectName(objectName.isEmpty() ? QStringLiteral("dialog") : objectName);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new TextLabel(dialog);
    heading->setText(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setProperty("role", "heading");
    heading->setWordWrap(true);
    layout->addWidget(heading);
    if (!text.isEmpty()) {
        auto* body = new TextLabel(dialog);
        body->setText(text);
        body->setObjectName(QStringLiteral("dialogText"));
        body->setWordWrap(true);
        body->setMinimumWidth(360);
        layout->addWidget(body);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto chosen = std::make_shared<std::optional<QVariant>>();
    for (const Choice& c : choices) {
        auto* b = new QPushButton(c.label, dialog);
        if (c.primary) {
            b->setProperty("role", "primary");
            b->setDefault(true);
        } else {
            b->setAutoDefault(false);
        }
        QObject::connect(b, &QPushButton::clicked, dialog, [dialog, chosen, value = c.value] {
            *chosen = value;
            dialog->accept();
        });
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    co_await run(dialog);
    co_return *chosen;
}

QDialog* bottomSheet(QWidget* context, const QString& objectName) {
    QWidget* window = context ? context->window() : nullptr;
    auto* dialog = new Dialog(window);
    dialog->setObjectName(objectName.isEmpty() ? QStringLiteral("bottomSheet") : objectName);
    dialog->setWindowFlag(Qt::FramelessWindowHint);
    if (window) {
        const int width = std::min(window->width(), 720);
        dialog->setFixedWidth(width);
        // Placed on the window's bottom edge and given the keyboard once shown.
        dialog->sheetOf = window;
        dialog->setProperty("bottomSheet", true);
    }
    return dialog;
}

namespace {
// Keeps a sheet as tall as its page's content (the page's scrolling column
// at the sheet's width), at most the window's height, and standing on the
// window's bottom edge: again whenever the content grows or shrinks (a line
// appears, a field opens), so that nothing goes below the window's edge.
class SheetFit final : public QObject {
  public:
    SheetFit(QDialog* sheet, Page* page, QWidget* window)
        : QObject(sheet), sheet_(sheet), page_(page), window_(window) {
        page->installEventFilter(this);
        if (auto* scroll = page->findChild<QScrollArea*>(); scroll && scroll->widget()) {
            inner_ = scroll->widget();
            inner_->installEventFilter(this);
        }
        fit();
    }

    void fit() {
        pending_ = false;
        if (!sheet_ || !page_ || !window_)
            return;
        page_->ensurePolished();
        page_->layout()->activate();
        int wanted = page_->sizeHint().height();
        if (auto* scroll = page_->findChild<QScrollArea*>(); scroll && scroll->widget()) {
            QWidget* inner = scroll->widget();
            inner->ensurePolished();
            if (inner->layout())
                inner->layout()->activate();
            const int content = inner->hasHeightForWidth() ? inner->heightForWidth(sheet_->width())
                                                           : inner->sizeHint().height();
            wanted += std::max(0, content - scroll->sizeHint().height());
        }
        sheet_->setMaximumHeight(window_->height());
        sheet_->resize(sheet_->width(), std::min(wanted + 8, window_->height()));
        if (sheet_->isVisible()) {
            const QPoint bottom = window_->mapToGlobal(QPoint(window_->width() / 2, window_->height()));
            sheet_->move(bottom.x() - sheet_->width() / 2, bottom.y() - sheet_->height());
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event's type first, as in the dialogs' fit: a page being
        // destroyed is no Page any more.
        if (event->type() == QEvent::LayoutRequest && !pending_ && (watched == page_ || watched == inner_)) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { fit(); });
        }
        return false;
    }

  private:
    QPointer<QDialog> sheet_;
    QPointer<Page> page_;
    QPointer<QWidget> window_;
    QPointer<QWidget> inner_;
    bool pending_ = false;
};

// What a sheet's page handed on, once the sheet has gone.
Task<QVariant> valueOr(Task<bool> running, std::shared_ptr<std::optional<QVariant>> result) {
    co_await std::move(running);
    co_return result->value_or(QVariant());
}
} // namespace

Task<QVariant> runPage(QWidget* context, Page* page) {
    QDialog* sheet = bottomSheet(context, page->objectName() + QStringLiteral("Sheet"));
    static_cast<Dialog*>(sheet)->page = page;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    page->setParent(sheet);
    layout->addWidget(page);
    // The control the page gives the keyboard (its focus proxy: the hours
    // field of the hours sheet) has it once the sheet shows, not the sheet's
    // first control: what is typed at once lands there.
    if (QWidget* chosen = page->focusProxy(); chosen && page->isAncestorOf(chosen))
        chosen->setFocus(Qt::OtherFocusReason);
    if (QWidget* window = context ? context->window() : nullptr)
        new SheetFit(sheet, page, window);
    auto result = std::make_shared<std::optional<QVariant>>();
    QObject::connect(page, &Page::closed, sheet, [sheet, result](const QVariant& value) {
        *result = value;
        sheet->accept();
    });
    // A dismissed sheet hands on what its page has done so far.
    const QPointer<Page> held(page);
    QObject::connect(sheet, &QDialog::finished, sheet, [held, result] {
        if (!*result && held)
            *result = held->outcome();
    });
    return valueOr(run(sheet), std::move(result));
}

ScrollingSheet scrollingSheet(QWidget* context, const QString& objectName, int margin, int spacing) {
    QDialog* sheet = bottomSheet(context, objectName);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sheetContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, 10, margin, margin);
    layout->setSpacing(spacing);
    auto* handle = new QFrame(content);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(40, 4);
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return {sheet, content, layout};
}

void ScrollingSheet::fit(QWidget* context) const {
    QWidget* window = context ? context->window() : nullptr;
    const int room = window ? window->height() : QWIDGETSIZE_MAX;
    dialog->setMaximumHeight(room);
    dialog->resize(dialog->width(), std::min(content->sizeHint().height() + 4, room));
}

} // namespace dialogs

} // namespace kwantel
