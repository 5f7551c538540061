/*
 * Places items left to right on wrapping lines, or right to left in a mirrored interface, and
 * reports how tall that comes out. One pass, `arrange`, serves both the measuring that Qt asks for
 * through `heightForWidth` and the real placement in `setGeometry`, so the two agree for the same
 * width. The list of items is owned here and emptied through `takeAt`.
 */
#include "core/flow_layout.h"

#include <QStyle>
#include <QWidget>

namespace kwantel {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The loop ends because `takeAt` gives null once the list is empty. Deleting an item frees the
    // layout's wrapper, not the widget in it, which belongs to its parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest single item: everything else wraps.
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // On one line when there is room.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool mirrored = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // An item wider than the line is cut to the line's width; its height is left alone.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The `x > 0` test keeps a first item from wrapping onto another line. With width 200, gap
        // 6 and three items of 90 by 24, the third would end at 192 + 90 = 282, so it starts a
        // line at y 30 and the height is 54.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (apply) {
            // `right()` is the last pixel inside the area, hence the 1: in an area from 0 to 199 a
            // first item of 90 starts at 110.
            const int left = mirrored ? area.right() + 1 - x - size.width() : area.x() + x;
            item->setGeometry(QRect(QPoint(left, y), size));
        }
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace kwantel
