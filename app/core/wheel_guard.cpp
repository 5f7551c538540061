#include "core/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace kwantel::wheel {

namespace {

// A control whose value the wheel changes.
bool turnsWithWheel(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QCalendarWidget*>(widget);
}

// The control `widget` is or is part of (the text field of a spin box, the
// day table of a calendar), or none.
QWidget* controlOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (turnsWithWheel(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool focused(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

class WheelGuard final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            // The wheel would give these the focus before asking them: they
            // take it from a click or the Tab key only.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus && controlOf(widget))
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* control = widget ? controlOf(widget) : nullptr;
        if (!control || focused(control))
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The page the control stands on scrolls instead.
        for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && !controlOf(area)) {
                QWidget* viewport = area->viewport();
                const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
                QWheelEvent scroll(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                   wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                   Qt::MouseEventNotSynthesized, wheel->pointingDevice());
                QCoreApplication::sendEvent(viewport, &scroll);
                break;
            }
            if (w->isWindow())
                break;
        }
        event->accept();
        return true;
    }
};

} // namespace

void install() {
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new WheelGuard(qApp));
}

} // namespace kwantel::wheel
