/*
 * Compares the width of a widget's window with kWideWidth and reports when the answer flips.
 * Events of the widget and of its window both lead to check(), which first follows the widget to
 * its present window. Constructing a watcher only hooks the filters; the callback waits for the
 * first check.
 */
#include "core/wide_layout.h"

#include <QEvent>

namespace kwantel {

bool desktop_shell::useDesktopShell(const QWidget* context) {
    if (!context)
        return false;
    return context->window()->width() >= kWideWidth;
}

desktop_shell::WidthWatcher::WidthWatcher(QWidget* widget, std::function<void(bool)> changed)
    : QObject(widget), widget_(widget), changed_(std::move(changed)) {
    widget_->installEventFilter(this);
    rehook();
}

void desktop_shell::WidthWatcher::rehook() {
    QWidget* window = widget_->window();
    if (window == window_)
        return;
    // A widget that is its own window keeps its filter, which also catches its shows and parent
    // changes.
    if (window_ && window_ != widget_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window != widget_)
        window->installEventFilter(this);
}

void desktop_shell::WidthWatcher::check() {
    rehook();
    const bool wide = useDesktopShell(widget_);
    // The first answer is reported even when narrow, though wide_ already starts false; later,
    // 1200 to 1100 pixels is silent and 1000 to 999 is not.
    if (known_ && wide == wide_)
        return;
    known_ = true;
    wide_ = wide;
    if (changed_)
        changed_(wide);
}

bool desktop_shell::WidthWatcher::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == widget_ && (type == QEvent::ParentChange || type == QEvent::Show))
        check();
    else if (watched == window_ && type == QEvent::Resize)
        check();
    return QObject::eventFilter(watched, event);
}

} // namespace kwantel
