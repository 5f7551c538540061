/*
 * Draws the frame of card rows and makes a QListView a plain stack of rows that its page scrolls.
 * The view gets a fixed height policy and no scroll bars, so its height has to be set from
 * cardListHeight when the rows change. As the list then has nothing to scroll itself,
 * scrollPageToRow moves the scroll area around it instead.
 */
#include "core/card_paint.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace kwantel {

void paintCardFrame(QPainter* painter, const QStyleOptionViewItem& option, const QRect& card) {
    QPainterPath shape;
    // Half a pixel in on each side puts the one pixel outline on pixel centres, which keeps it
    // sharp and inside `card`.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const bool hover = option.state & QStyle::State_MouseOver;
    painter->fillPath(shape, hover ? QColor(0xEE, 0xF4, 0xF1) : QColor(Qt::white));
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->setPen(QPen(focused ? QColor(0x12, 0x61, 0x53) : QColor(0xD5, 0xE3, 0xDC), focused ? 2.0 : 1.0));
    painter->drawPath(shape);
}

QFont cardTitleFont(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

void setUpCardList(QListView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMouseTracking(true);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    view->viewport()->setAutoFillBackground(false);
}

int cardListHeight(const QListView* view) {
    const QAbstractItemModel* model = view->model();
    const int rows = model ? model->rowCount() : 0;
    if (rows == 0)
        return 0;
    QStyleOptionViewItem option;
    option.initFrom(view);
    // Only the first row is measured, which holds while the rows share one height: five rows of 56
    // pixels make 280.
    return view->itemDelegate()->sizeHint(option, model->index(0, 0)).height() * rows;
}

void scrollPageToRow(QListView* view, const QModelIndex& index, int margin) {
    if (!index.isValid())
        return;
    for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(view))
            continue;
        const QRect row = view->visualRect(index);
        const QPoint middle = view->viewport()->mapTo(area->widget(), row.center());
        // A row 60 pixels high with a margin of 8 keeps 38 pixels above and below its middle in
        // sight.
        area->ensureVisible(middle.x(), middle.y(), 0, row.height() / 2 + margin);
        return;
    }
}

} // namespace kwantel
