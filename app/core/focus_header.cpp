/*
 * Gives a table header a keyboard focus of its own, kept as one logical section index. Keys move
 * that index or click its section, and painting draws a ring around it while the header has focus.
 * Nothing repaints by itself, so each change of index or focus asks the viewport for an update.
 */
#include "core/focus_header.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

namespace kwantel {

FocusHeader::FocusHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setFocusPolicy(Qt::TabFocus);
    setProperty("mirrored", layoutDirection() == Qt::RightToLeft);
}

void FocusHeader::changeEvent(QEvent* event) {
    QHeaderView::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The stylesheet keeps the sort arrow on the trailing side.
        setProperty("mirrored", layoutDirection() == Qt::RightToLeft);
        // A style rule that tests a property is not applied again when the property changes;
        // unpolishing and polishing makes the stylesheet look at the new value.
        style()->unpolish(this);
        style()->polish(this);
        viewport()->update();
    }
}

void FocusHeader::keyPressEvent(QKeyEvent* event) {
    const int n = count();
    // Keys with Shift, Ctrl or Alt keep their standard handling. The keypad flag is let through,
    // as the keypad's Enter and arrows carry it.
    if (n == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QHeaderView::keyPressEvent(event);
        return;
    }
    // The model may have lost columns since the last key, so the index is brought back into range
    // before use.
    focused_ = std::clamp(focused_, 0, n - 1);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = mirrored ? 1 : -1;
        break;
    case Qt::Key_Right:
        step = mirrored ? -1 : 1;
        break;
    case Qt::Key_Home:
        focused_ = logicalIndex(0);
        viewport()->update();
        return;
    case Qt::Key_End:
        focused_ = logicalIndex(n - 1);
        viewport()->update();
        return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (sectionsClickable())
            Q_EMIT sectionClicked(focused_);
        return;
    default:
        QHeaderView::keyPressEvent(event);
        return;
    }
    // The next section that is shown, in visual order.
    for (int v = visualIndex(focused_) + step; v >= 0 && v < n; v += step) {
        const int logical = logicalIndex(v);
        if (!isSectionHidden(logical)) {
            focused_ = logical;
            break;
        }
    }
    viewport()->update();
}

void FocusHeader::focusInEvent(QFocusEvent* event) {
    QHeaderView::focusInEvent(event);
    viewport()->update();
}

void FocusHeader::focusOutEvent(QFocusEvent* event) {
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

void FocusHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // The ring goes on top of the finished section, so the base class paints first.
    if (!hasFocus() || logicalIndex != focused_)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0x12, 0x61, 0x53), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 6, 6);
    painter->restore();
}

} // namespace kwantel
