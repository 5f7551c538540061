/*
 * Shows rows as painted cards and turns clicks and keys into one of two signals. RowListModel
 * holds the rows and a single switch for the undo buttons; RowListDelegate reads both through
 * roles to paint and to pick a tooltip, and RowList reads them to decide between `chosen` and
 * `action`. The button is painted, hovered and clicked through the same static rectangle, so a
 * change there moves all three together. New rows or a resize lead to `fit`, which sets the height
 * of the view anew.
 */
#include "processing/row_list.h"

#include "core/card_paint.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/widgets.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace kwantel::processing {

namespace {
// Left free above and below each card inside its item: `sizeHint` adds it twice, `paint` and
// `actionRect` take it off again. The three must agree or the button drifts out of its card.
constexpr int kRowGap = 4;
constexpr int kRowPadX = 14;
constexpr int kRowPadY = 10;
constexpr int kRowButton = 32;

QString undoTip() {
    return l10n::tr("Terugdraaien", "Undo", "تراجع");
}
} // namespace

// A full reset makes views drop their current index, which is why RowList::setRows notes the
// current row beforehand and puts it back.
void RowListModel::setRows(QList<ListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// One switch for the whole list, kept when the rows are replaced. Only the enabled role is
// reported as changed, since no text or size depends on it. An empty list reports nothing, as its
// last row would be -1.
void RowListModel::setActionsEnabled(bool on) {
    if (on == actionsEnabled_)
        return;
    actionsEnabled_ = on;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {ActionEnabledRole});
}

// A flat list: a valid parent is itself a row, and rows have no children.
int RowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ListRow& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    // The card is painted, not built from widgets, so a screen reader gets its pieces as one text.
    // A row "A" with no subtitle, trailing "5" and an undo button reads "A, 5, Undo" in English;
    // the undo word stays while the buttons are switched off.
    case Qt::AccessibleTextRole: {
        QStringList parts{row.title};
        for (const QString& s : {row.subtitle, row.trailing})
            if (!s.isEmpty())
                parts.append(s);
        if (row.action)
            parts.append(undoTip());
        return parts.join(QStringLiteral(", "));
    }
    case SubtitleRole:
        return row.subtitle;
    case TrailingRole:
        return row.trailing;
    case StruckRole:
        return row.struck;
    case ActionRole:
        return row.action;
    // False for a row without a button even while the switch is on, so callers may test this role
    // alone.
    case ActionEnabledRole:
        return row.action && actionsEnabled_;
    default:
        return {};
    }
}

QRect RowListDelegate::actionRect(const QRect& item, Qt::LayoutDirection direction) {
    const QRect card = item.adjusted(0, kRowGap, 0, -kRowGap);
    // For an item of 400 by 64 at 0,0 the card spans y 4 to 59 and its right edge is 399. The
    // button starts at x = 399 - 14 + 6 - 32 = 359 and y = 31 - 16 + 1 = 16, leaving 12 pixels
    // above and below. From right to left it is mirrored within the item and starts at x = 9.
    const QRect logical(card.right() - kRowPadX + 6 - kRowButton, card.center().y() - kRowButton / 2 + 1,
                        kRowButton, kRowButton);
    return QStyle::visualRect(direction, item, logical);
}

// The subtitle line is counted even when it is empty, so rows in the same font are equally tall.
// With a title height of 20 and a subtitle height of 17: max(39, 32) + 20 + 8 = 67.
QSize RowListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int lines =
        QFontMetrics(cardTitleFont(option.font)).height() + 2 + QFontMetrics(option.font).height();
    return {option.rect.width(), std::max(lines, kRowButton) + 2 * kRowPadY + 2 * kRowGap};
}

// Works from the end of the card to its start: the button and the amount each move `end` inwards,
// and the title and subtitle share what remains. Positions are worked out left to right and
// mirrored by `place` just before painting.
void RowListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QRect card = option.rect.adjusted(0, kRowGap, 0, -kRowGap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintCardFrame(painter, option, card);
    const auto place = [&](const QRect& logical) {
        return QStyle::visualRect(option.direction, card, logical);
    };

    const int start = card.left() + kRowPadX;
    int end = card.right() - kRowPadX;
    if (index.data(RowListModel::ActionRole).toBool()) {
        const bool enabled = index.data(RowListModel::ActionEnabledRole).toBool();
        // Takes the whole item, not `card`, because `actionRect` removes the gap itself. The
        // result is already mirrored and must not go through `place` again.
        const QRect button = actionRect(option.rect, option.direction);
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? QColor(0xE8, 0xF4, 0xEE) : QColor(0xEE, 0xF0, 0xEF));
        painter->drawEllipse(button.adjusted(1, 1, -1, -1));
        const int icon = 20;
        painter->drawPixmap(
            QRect(button.center().x() - icon / 2 + 1, button.center().y() - icon / 2 + 1, icon, icon),
            icons::pixmap(QStringLiteral("replay"), enabled ? icons::kBrand : QColor(0xA0, 0xA8, 0xA4),
                          icon));
        // The button begins 40 pixels before the card's right edge and `end` now lies 50 before
        // it, which keeps 10 pixels between them.
        end -= kRowButton + 4;
    }
    const QFont heading = cardTitleFont(option.font);
    const QFontMetrics hm(heading), fm(option.font);
    const int align = int(QStyle::visualAlignment(option.direction, Qt::AlignLeft)) | Qt::AlignVCenter;
    const QString trailing = index.data(RowListModel::TrailingRole).toString();
    if (!trailing.isEmpty()) {
        const int width = hm.horizontalAdvance(trailing) + 2;
        const QRect r = place(QRect(end - width, card.top(), width, card.height()));
        painter->setFont(heading);
        painter->setPen(QColor(0x1A, 0x24, 0x20));
        // An amount reads left to right in every language.
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignRight, trailing);
        end -= width + 12;
    }
    // A wide amount in a narrow card can push `end` before `start`; the width then stops at zero
    // instead of turning negative.
    const QRect texts =
        place(QRect(start, card.top() + kRowPadY, std::max(0, end - start), card.height() - 2 * kRowPadY));
    // Title and subtitle are centred as one block, with 2 pixels between them as in `sizeHint`.
    const int top = texts.top() + (texts.height() - (hm.height() + 2 + fm.height())) / 2;
    const bool struck = index.data(RowListModel::StruckRole).toBool();
    QFont titleFont = heading;
    // Set on a copy of the font after the amount was painted, so only the title is struck through.
    titleFont.setStrikeOut(struck);
    painter->setFont(titleFont);
    painter->setPen(struck ? QColor(0x8A, 0x94, 0x90) : QColor(0x1A, 0x24, 0x20));
    // Service text keeps its own direction inside the row.
    const QString title = QChar(0x2068) +
                          QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                             Qt::ElideRight, texts.width()) +
                          QChar(0x2069);
    // The direction marks were put around the shortened title, so eliding cannot cut off the
    // closing one.
    painter->drawText(QRect(texts.left(), top, texts.width(), hm.height()), align, title);
    painter->setFont(option.font);
    painter->setPen(QColor(0x53, 0x63, 0x5C));
    painter->drawText(
        QRect(texts.left(), top + hm.height() + 2, texts.width(), fm.height()), align,
        fm.elidedText(index.data(RowListModel::SubtitleRole).toString(), Qt::ElideRight, texts.width()));
    painter->restore();
}

// The button is tested first because it lies inside the row, where the row's own text would
// otherwise be shown.
bool RowListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && index.data(RowListModel::ActionRole).toBool() &&
        actionRect(option.rect, option.direction).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), undoTip(), view);
        return true;
    }
    // A row cut short shows whole as plain text.
    if (event) {
        QString whole = index.data(Qt::DisplayRole).toString();
        const QString subtitle = index.data(RowListModel::SubtitleRole).toString();
        if (!subtitle.isEmpty())
            whole += QLatin1Char('\n') + subtitle;
        QToolTip::showText(event->globalPos(), plainToolTip(whole), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

RowList::RowList(const QString& objectName, QWidget* parent) : QListView(parent) {
    setObjectName(objectName);
    model_ = new RowListModel(this);
    setModel(model_);
    setItemDelegate(new RowListDelegate(this));
    setUpCardList(this);
}

void RowList::setRows(QList<ListRow> rows) {
    // The keyboard keeps its place when the same list comes again (after a
    // reload or a change of language).
    const int current = currentIndex().row();
    // The reset clears the current index. `fit` runs before it is restored, because setting it
    // calls `currentChanged`, which scrolls the page to the row. The place is kept by row number,
    // not by content, and is dropped when the new list is too short.
    model_->setRows(std::move(rows));
    fit();
    if (current >= 0 && current < model_->rowCount())
        setCurrentIndex(model_->index(current));
}

void RowList::fit() {
    setFixedHeight(cardListHeight(this));
}

QRect RowList::actionRect(int row) const {
    return RowListDelegate::actionRect(visualRect(model_->index(row)), layoutDirection());
}

// A row with an undo button never reports `chosen`: a click beside the button, or on it while it
// is off, does nothing. Only rows without one can be chosen.
void RowList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    if (index.data(RowListModel::ActionRole).toBool()) {
        if (actionRect(index.row()).contains(event->position().toPoint()) &&
            index.data(RowListModel::ActionEnabledRole).toBool())
            Q_EMIT action(index.row());
        return;
    }
    Q_EMIT chosen(index.row());
}

void RowList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    scrollPageToRow(this, current, kRowGap);
}

// Without a current row these keys go to the base class.
void RowList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const QModelIndex index = currentIndex();
    if (index.isValid() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Delete)) {
        if (index.data(RowListModel::ActionRole).toBool()) {
            if (index.data(RowListModel::ActionEnabledRole).toBool())
                Q_EMIT action(index.row());
        } else if (key != Qt::Key_Delete) {
            Q_EMIT chosen(index.row());
        }
        // Accepted even when nothing was reported, as with Delete on a plain row or Enter while
        // undo is off, so the key does not travel on to the base class.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// Setting the height can cause another resize; the chain ends once `fit` arrives at the height the
// view already has.
void RowList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fit();
}

} // namespace kwantel::processing
