#pragma once
// Painting of list rows that look like cards (a delegate per list, one frame).

class QFont;
class QListView;
class QModelIndex;
class QPainter;
class QRect;
class QStyleOptionViewItem;

namespace kwantel {

// Fills and outlines the rounded card `card` of a painted row: tinted under
// the mouse, with the brand colour's ring while the row has the focus.
void paintCardFrame(QPainter* painter, const QStyleOptionViewItem& option, const QRect& card);

// The font of a painted row's title: `font` in the half-bold weight.
QFont cardTitleFont(QFont font);

// Sets `view` up as a list of card rows of one height that is as tall as its
// rows and scrolls with its page: no frame or scroll bars, single selection,
// no editing, hover tracking, a transparent viewport.
void setUpCardList(QListView* view);
// The height of all rows of such a list.
int cardListHeight(const QListView* view);
// Scrolls the page around such a list (the nearest scroll area that holds
// it) so that the row `index` shows with `margin` pixels around its middle
// half; a list outside a scroll area is left as it is.
void scrollPageToRow(QListView* view, const QModelIndex& index, int margin);

} // namespace kwantel
