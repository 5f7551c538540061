#pragma once
// Painting of list rows that look like cards (a delegate per list, one frame).

class QPainter;
class QRect;
class QStyleOptionViewItem;

namespace kwantel {

// Fills and outlines the rounded card `card` of a painted row: tinted under
// the mouse, with the brand colour's ring while the row has the focus.
void paintCardFrame(QPainter* painter, const QStyleOptionViewItem& option, const QRect& card);

} // namespace kwantel
