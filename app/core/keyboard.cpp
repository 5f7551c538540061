#include "core/keyboard.h"

#include "core/navigation.h"
#include "core/wheel_guard.h"
#include "core/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace kwantel::keyboard {

namespace {

int nesting(const QWidget* widget) {
    int n = 0;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        ++n;
    return n;
}

class Rules : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // In a dialog or sheet no button is auto-default: Enter in a field
        // runs only the button the dialog made its default (its primary
        // action), never a button that had the focus before (a chip, a
        // choice). A button is seen as it shows and before it takes the
        // focus, which is where the toolkit would make it the default.
        if (event->type() == QEvent::Show || event->type() == QEvent::FocusIn) {
            if (auto* button = qobject_cast<QPushButton*>(watched))
                dialogs::keepOffDefault(button);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only where the key arrives (the focused widget, or the window when
        // nothing has the focus), not again on its way up to the parents.
        if (!widget || (!widget->isWindow() && widget != QApplication::focusWidget() &&
                        widget != widget->window()->focusWidget()))
            return false;
        if (QApplication::activePopupWidget())
            return false;
        QWidget* window = widget->window();
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = (code == Qt::Key_Return || code == Qt::Key_Enter) && mods == Qt::NoModifier;
        // Dialogs keep their own rules (Enter for the default button, Esc to
        // cancel), except that Enter on a focused button chooses that button
        // there too, as Space does.
        if (qobject_cast<QDialog*>(window)) {
            if (window->property("bottomSheet").toBool() && mods == Qt::NoModifier &&
                (code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_Home || code == Qt::Key_End))
                return moveInSheet(window, widget, code);
            if (code == Qt::Key_Space && mods == Qt::NoModifier)
                return chooseInList(widget);
            if (!enter)
                return false;
            if (qobject_cast<QPushButton*>(widget) || qobject_cast<QToolButton*>(widget))
                return clickButton(widget);
            return false;
        }
        if (enter)
            return clickButton(widget);
        // Backspace, which some desktops count as "back" too, is the fields'
        // key for deleting a character: only Esc and the back keys go back.
        const bool backKey = key->matches(QKeySequence::Back) && code != Qt::Key_Backspace;
        if ((code == Qt::Key_Escape && mods == Qt::NoModifier) || backKey) {
            // The editor of a cell (inside a list or table) takes Esc back itself.
            for (QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
                if (qobject_cast<QAbstractItemView*>(w))
                    return false;
            return back(window);
        }
        return false;
    }

  private:
    // A choice of a sheet: an entry of its list (a tile that reacts) or a
    // plain button. Boxes to tick and options keep their own arrow keys.
    static bool isChoice(const QWidget* widget) {
        if (auto* tile = qobject_cast<const Tile*>(widget))
            return tile->clickable();
        auto* button = qobject_cast<const QPushButton*>(widget);
        return button && !button->isCheckable();
    }
    // In a sheet that lists choices, Up and Down move the keyboard to the
    // previous or next choice, Home and End to the first or last (Enter and
    // Space then choose it, as on any button or tile). A list or a field
    // that has the keyboard keeps these keys.
    static bool moveInSheet(QWidget* sheet, QWidget* focused, int code) {
        if (!isChoice(focused))
            return false;
        QList<QWidget*> choices;
        for (QWidget* w = sheet->nextInFocusChain(); w && w != sheet; w = w->nextInFocusChain())
            if (isChoice(w) && w->isVisibleTo(sheet) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                !choices.contains(w))
                choices.append(w);
        const int at = int(choices.indexOf(focused));
        if (at < 0 || choices.size() < 2)
            return false;
        const int last = int(choices.size()) - 1;
        const int next = code == Qt::Key_Home  ? 0
                         : code == Qt::Key_End ? last
                         : code == Qt::Key_Up  ? std::max(at - 1, 0)
                                               : std::min(at + 1, last);
        if (next != at)
            choices.at(next)->setFocus(Qt::TabFocusReason);
        return true;
    }
    // A list in a dialog is a choice: Space chooses its current entry as
    // Enter does (an entry with a check box or a text to edit keeps Space).
    static bool chooseInList(QWidget* widget) {
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (!view || !view->currentIndex().isValid())
            return false;
        const QModelIndex current = view->currentIndex();
        const Qt::ItemFlags flags = current.flags();
        const bool checkBox = (flags & Qt::ItemIsUserCheckable) && current.data(Qt::CheckStateRole).isValid();
        if (!(flags & Qt::ItemIsEnabled) || checkBox || (flags & Qt::ItemIsEditable))
            return false;
        Q_EMIT view->activated(current);
        return true;
    }
    static bool clickButton(QWidget* widget) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void install() {
    static Rules* rules = nullptr;
    if (rules || !qApp)
        return;
    rules = new Rules(qApp);
    qApp->installEventFilter(rules);
    wheel::install();
}

void RovingFocus::setEntries(const QList<QWidget*>& entries, int current) {
    for (const QPointer<QWidget>& w : std::as_const(entries_))
        if (w)
            w->removeEventFilter(this);
    entries_.clear();
    for (QWidget* w : entries) {
        entries_.append(w);
        w->installEventFilter(this);
    }
    current_ = -1;
    setCurrent(current);
}

void RovingFocus::setCurrent(int index) {
    if (entries_.isEmpty())
        return;
    current_ = std::clamp(index, 0, int(entries_.size()) - 1);
    for (int i = 0; i < entries_.size(); ++i)
        if (QWidget* w = entries_.at(i))
            w->setFocusPolicy(i == current_ ? Qt::StrongFocus : Qt::ClickFocus);
}

bool RovingFocus::eventFilter(QObject* watched, QEvent* event) {
    const int at = [&] {
        for (int i = 0; i < entries_.size(); ++i)
            if (entries_.at(i) == watched)
                return i;
        return -1;
    }();
    if (at < 0)
        return false;
    if (event->type() == QEvent::FocusIn) {
        setCurrent(at);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int last = int(entries_.size()) - 1;
    int next = -1;
    switch (key->key()) {
    case Qt::Key_Up:
        next = at - 1;
        break;
    case Qt::Key_Down:
        next = at + 1;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = last;
        break;
    default:
        return false;
    }
    next = std::clamp(next, 0, last);
    if (QWidget* w = entries_.at(next); w && next != at) {
        setCurrent(next);
        w->setFocus(Qt::TabFocusReason);
    }
    return true;
}

bool back(QWidget* window) {
    if (!window)
        return false;
    Navigator* best = nullptr;
    QList<Navigator*> stacks = window->findChildren<Navigator*>();
    if (auto* own = qobject_cast<Navigator*>(window))
        stacks.prepend(own);
    for (Navigator* nav : std::as_const(stacks)) {
        if (!nav->isVisible() || nav->depth() == 0)
            continue;
        auto* top = qobject_cast<Page*>(nav->top());
        if (!top || !top->canGoBack())
            continue;
        if (!best || nesting(nav) > nesting(best))
            best = nav;
    }
    return best && best->back();
}

} // namespace kwantel::keyboard
