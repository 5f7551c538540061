#include "core/screen.h"

#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace kwantel {

namespace action {

void say(QObject* owner, const QString& text) {
    if (auto* widget = qobject_cast<QWidget*>(owner))
        kwantel::say(widget, text);
}

void report(QObject* owner, const ActionUi& ui, const std::exception& e) {
    std::function<QString()> wording;
    if (!ui.message) {
        wording = printedErrorWording(e);
    } else {
        const QString text = ui.message(e);
        if (text.isEmpty())
            return;
        wording = [text] { return text; };
        // The screen's own text for the failure follows a language change
        // too: it is asked again for the same failure.
        if (const std::exception_ptr failure = std::current_exception())
            wording = [message = ui.message, failure, text]() -> QString {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& again) {
                    return message(again);
                } catch (...) {
                }
                return text;
            };
    }
    if (ui.errorWording)
        ui.errorWording(std::move(wording));
    else if (ui.error)
        ui.error(wording());
    else if (auto* widget = qobject_cast<QWidget*>(owner))
        kwantel::say(widget, std::move(wording));
}

namespace {

// The control whose keyboard focus a running action holds on its window.
// Disabling the focused control would pass the focus on to the next one and
// scroll the page to it, away from where the answer will show; the window
// keeps the focus instead, without moving anything, and the control gets it
// back once it is enabled again, unless the focus went elsewhere meanwhile.
// There is one focus, so there is one hold: a newer one replaces it.
struct HeldFocus {
    QPointer<QWidget> window;
    QPointer<QWidget> control;
};

HeldFocus& heldFocus() {
    static HeldFocus held;
    return held;
}

// Whether the window still holds the focus it was given (nobody moved it).
bool stillHeld(const HeldFocus& held) {
    return held.window && held.window->focusWidget() == held.window;
}

// The focused widget that an action about to start may disable: one of its
// own controls (or inside one), or a focused button, which the screen's
// render() may disable with the others.
QWidget* focusAnActionMayDisable(const ActionUi& ui) {
    for (const QPointer<QWidget>& widget : ui.disable) {
        if (!widget || !widget->isEnabled())
            continue;
        QWidget* focused = widget->window()->focusWidget();
        if (focused && (focused == widget || widget->isAncestorOf(focused)))
            return focused;
    }
    QWidget* focused = QApplication::focusWidget();
    return qobject_cast<QAbstractButton*>(focused) && focused->isEnabled() ? focused : nullptr;
}

void holdFocus(QWidget* control) {
    QWidget* window = control->window();
    if (window == control)
        return;
    heldFocus() = {window, control};
    window->setFocus(Qt::OtherFocusReason);
}

// Gives the held focus back to its control once that is enabled and shown
// again; keeps holding it while the control is still disabled (its action
// still runs).
void giveFocusBack() {
    HeldFocus& held = heldFocus();
    if (!held.control || !stillHeld(held)) {
        held = {};
        return;
    }
    if (!held.control->isEnabled())
        return;
    if (held.control->isVisible())
        held.control->setFocus(Qt::OtherFocusReason);
    held = {};
}

} // namespace

void setBusy(const ActionUi& ui, bool on) {
    // The focus stays where the user left it while the action disables
    // its controls (see HeldFocus).
    if (on)
        if (QWidget* focused = focusAnActionMayDisable(ui))
            holdFocus(focused);
    for (const QPointer<QWidget>& widget : ui.disable)
        if (widget)
            widget->setEnabled(!on);
    if (ui.busy)
        ui.busy(on);
    // A control that stayed enabled has the focus back at once; one that was
    // disabled has it back when its action ends.
    giveFocusBack();
}

} // namespace action

QProgressBar* loadingBar(QWidget* parent, const QString& objectName) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

void addRefreshShortcuts(QWidget* owner, std::function<void()> refresh) {
    for (const QKeySequence& key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto* shortcut = new QShortcut(key, owner);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, owner, refresh);
    }
}

Screen::Screen(Bar bar, QWidget* parent) : Page(bar, parent) {
    loadingBar_ = kwantel::loadingBar(this);
    loadingBar_->hide();
    body()->addWidget(loadingBar_);
    errorLine_ = new MessageLine(MessageLine::Kind::error, this);
    errorLine_->hide();
}

Screen::~Screen() {
    loadGeneration_.invalidate();
}

void Screen::ready() {
    l10n::live(this, [this] {
        retext();
        render();
    });
}

void Screen::enableRefresh(QAbstractButton* button) {
    if (!refreshEnabled_) {
        refreshEnabled_ = true;
        addRefreshShortcuts(this, [this] { reload(); });
    }
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this] { reload(); });
}

QToolButton* Screen::addRefreshButton(const QString& objectName) {
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(QStringLiteral("refresh"), icons::kBrand, 20));
    button->setAutoRaise(true);
    l10n::live(button, [button] {
        button->setToolTip(l10n::tr("Vernieuwen", "Refresh", "تحديث"));
        button->setAccessibleName(button->toolTip());
    });
    addAction(button);
    enableRefresh(button);
    return button;
}

void Screen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        if (loadOnShow_)
            reload();
    }
}

Task<> Screen::load(Guard) {
    co_return;
}

QString Screen::loadFailureText(const std::exception& e) const {
    return printedError(e);
}

void Screen::setBusy(bool on) {
    busy_ += on ? 1 : -1;
    render();
}

void Screen::showError(const QString& text) {
    errorOfLoad_ = false;
    ++errorsShown_;
    if (!errorLinePlaced_)
        say(this, text);
    else
        errorLine_->setMessage(text);
}

void Screen::showError(std::function<QString()> wording) {
    errorOfLoad_ = false;
    ++errorsShown_;
    if (!errorLinePlaced_)
        say(this, std::move(wording));
    else
        errorLine_->setMessage(std::move(wording));
}

void Screen::clearError() {
    errorOfLoad_ = false;
    errorLine_->clear();
}

ActionUi Screen::actionUi(QList<QPointer<QWidget>> disable, ActionUi more) {
    ActionUi ui = std::move(more);
    ui.disable += disable;
    auto outer = std::move(ui.busy);
    ui.busy = [this, outer, keep = ui.keepError](bool on) {
        if (on && !keep)
            clearError();
        setBusy(on);
        if (outer)
            outer(on);
    };
    if (!ui.error) {
        ui.error = [this](const QString& text) { showError(text); };
        ui.errorWording = [this](std::function<QString()> wording) { showError(std::move(wording)); };
    }
    return ui;
}

Task<bool> Screen::reload() {
    const int ticket = loadGeneration_.next();
    const Guard guard(this, loadGeneration_, ticket);
    QPointer<Screen> self(this);
    loadingTicket_ = ticket;
    loadingBar_->show();
    // What the line says stays while the load runs: a failed save is still
    // not saved. The load's own result replaces the failure of an earlier
    // load; the failure of an action stays until the next action starts,
    // unless the screen lets a load clear it (then only a failure that was
    // there before this load started: one of an action that failed meanwhile
    // is news).
    const int shownBefore = errorsShown_;
    render();
    bool ok = false;
    try {
        co_await load(guard);
        guard.check();
        ok = true;
        if (errorOfLoad_ || (errorsShown_ == shownBefore && loadClearsActionFailure()))
            clearError();
    } catch (const Abandoned&) {
    } catch (const std::exception& e) {
        if (self && loadGeneration_.current(ticket)) {
            const QString text = loadFailureText(e);
            if (!text.isEmpty()) {
                showError(text);
                errorOfLoad_ = true;
            }
        }
    }
    if (!self)
        co_return false;
    // The newest load decides: its end ends the loading state, the end of an
    // older one changes nothing.
    if (loadingTicket_ == ticket)
        loadingTicket_ = 0;
    loadingBar_->setVisible(loading());
    render();
    co_return ok;
}

} // namespace kwantel
