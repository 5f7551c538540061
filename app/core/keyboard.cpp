#include "core/keyboard.h"

#include "core/navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>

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
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (!widget->isWindow() && widget != QApplication::focusWidget()))
            return false;
        QWidget* window = widget->window();
        // Dialogs keep their own rules (Enter for the default button, Esc to cancel).
        if (qobject_cast<QDialog*>(window) || QApplication::activePopupWidget())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((code == Qt::Key_Return || code == Qt::Key_Enter) && mods == Qt::NoModifier) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isEnabled()) {
                button->click();
                return true;
            }
            return false;
        }
        if ((code == Qt::Key_Escape && mods == Qt::NoModifier) || key->matches(QKeySequence::Back))
            return back(window);
        return false;
    }
};

} // namespace

void install() {
    static Rules* rules = nullptr;
    if (rules || !qApp)
        return;
    rules = new Rules(qApp);
    qApp->installEventFilter(rules);
}

bool back(QWidget* window) {
    if (!window)
        return false;
    Navigator* best = nullptr;
    for (Navigator* nav : window->findChildren<Navigator*>()) {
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
