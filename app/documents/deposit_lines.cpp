/*
 * Turns bank movements from JSON into rows of ready-made text and shows them as a list of
 * selectable cards. lineRow does the formatting, LineModel holds the rows with one selected row
 * and one enabled flag, and LineDelegate reads all of it back through roles to paint. LineList
 * reports a click or a key press as chosen with the row's id. That does not move the selection:
 * the outline changes only through setSelected, which needs the rows to be set first. The list
 * takes its height from its rows, so it is measured again after new rows or a font or style
 * change.
 */
#include "documents/deposit_lines.h"

#include "core/card_paint.h"
#include "core/main.h"
#include "core/widgets.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace kwantel::rent_deposit {

namespace {
// Each card leaves 3 pixels above and below it, so two neighbours stand 6 apart.
constexpr int kDepositLineGap = 3; // half the space between two cards
constexpr int kDepositLinePadX = 16;
constexpr int kDepositLinePadY = 14;
constexpr int kDepositLineSpacing = 2;
constexpr int kDepositListMaxHeight = 500000;

// Takes the font by value, so the caller's stays as it was. sizeHint and paint both go through
// here, which keeps the measured height and the drawn text in step.
QFont depositSmallFont(QFont font) {
    font.setPointSizeF(9);
    return font;
}

// Text of unknown direction keeps its own direction inside the row.
QString ownDirection(const QString& text) {
    // U+2068 opens an isolate that takes its direction from its first strong character and U+2069
    // closes it, so a right-to-left description cannot reorder the date and dot beside it.
    return QChar(0x2068) + text + QChar(0x2069);
}
} // namespace

LineRow lineRow(const Json& movement) {
    LineRow row;
    row.id = json::display(json::member(movement, "id"));
    const QString counterparty = json::display(json::member(movement, "counterparty"));
    row.title = counterparty.isEmpty() ? QStringLiteral("—") : counterparty;
    const QString description = json::display(json::member(movement, "description"));
    // Keeps what stands before the "T": "2024-03-01T00:00" gives "2024-03-01", and a date without
    // a time passes through whole.
    row.subtitle = main::isolateLtr(json::text(movement, "booking_date").section(QLatin1Char('T'), 0, 0)) +
                   QStringLiteral(" · ") +
                   (description.isEmpty() ? QStringLiteral("—") : ownDirection(description));
    row.amount = main::isolateLtr(main::euro(json::member(movement, "amount_cents")));
    return row;
}

void LineModel::setRows(QList<LineRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // The selection is a row number, which means nothing in the new list, so a caller that wants
    // it kept must call setSelected again.
    selected_ = -1;
    endResetModel();
}

void LineModel::setSelected(const std::optional<QString>& id) {
    // No id and an id not in the list both give -1, which clears the selection.
    const int row = id ? rowOf(*id) : -1;
    if (row == selected_)
        return;
    const int before = selected_;
    selected_ = row;
    // Only the row losing the outline and the row gaining it are repainted. Going from row 2 to
    // none gives {2, -1}, and the -1 is skipped.
    for (const int changed : {before, row})
        if (changed >= 0)
            Q_EMIT dataChanged(index(changed), index(changed), {SelectedRole});
}

void LineModel::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {EnabledRole});
}

// With duplicate ids the first row wins.
int LineModel::rowOf(const QString& id) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return i;
    return -1;
}

int LineModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const LineRow& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return QStringList{row.title, row.subtitle, row.amount}.join(QStringLiteral(", "));
    case IdRole:
        return row.id;
    case SubtitleRole:
        return row.subtitle;
    case AmountRole:
        return row.amount;
    case SelectedRole:
        return index.row() == selected_;
    case EnabledRole:
        return enabled_;
    default:
        return {};
    }
}

QSize LineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int lines = QFontMetrics(cardTitleFont(option.font)).height() + kDepositLineSpacing +
                      QFontMetrics(depositSmallFont(option.font)).height();
    // The height is both text lines plus 2 × 14 padding and 2 × 3 gap, 34 pixels in all. paint
    // takes the same amounts off again, so a change to one must be made in the other.
    return {option.rect.width(), lines + 2 * kDepositLinePadY + 2 * kDepositLineGap};
}

void LineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QRect card = option.rect.adjusted(1, kDepositLineGap, -1, -kDepositLineGap);
    const bool selected = index.data(LineModel::SelectedRole).toBool();
    const bool enabled = index.data(LineModel::EnabledRole).toBool();
    const bool hover = enabled && (option.state & QStyle::State_MouseOver);
    const bool focused = option.state & QStyle::State_HasFocus;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Drawn one pixel inside the card, because a 2 pixel pen reaches one pixel to each side of its
    // path.
    shape.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 8, 8);
    // Selection wins over hover, and hover is already false while the list is disabled.
    painter->fillPath(shape, selected ? QColor(0xE8, 0xF3, 0xEE)
                             : hover  ? QColor(0xEE, 0xF4, 0xF1)
                                      : QColor(Qt::white));
    painter->setPen(
        QPen(selected ? QColor(0x12, 0x61, 0x53) : QColor(0xD5, 0xE3, 0xDC), selected ? 2.0 : 1.0));
    painter->drawPath(shape);
    if (focused) {
        // The focus ring stands apart from the selection's outline.
        QPainterPath ring;
        // At the top edge the ring covers 0.5 to 2.5 pixels and a selected card's outline 3 to 5,
        // so both stay visible.
        ring.addRoundedRect(QRectF(option.rect).adjusted(0.5, 1.5, -0.5, -1.5), 10, 10);
        painter->setPen(QPen(QColor(0x0B, 0x5D, 0x4B), 2.0, Qt::DashLine));
        painter->drawPath(ring);
    }

    const QRect inner =
        card.adjusted(kDepositLinePadX, kDepositLinePadY, -kDepositLinePadX, -kDepositLinePadY);
    const QFont titleFont = cardTitleFont(option.font);
    const QFont smallFont = depositSmallFont(option.font);
    const QFontMetrics tm(titleFont), sm(smallFont);
    const QColor ink = enabled ? QColor(0x1A, 0x24, 0x20) : QColor(0x8A, 0x94, 0x90);

    // The amount at the end, left to right in every language.
    const QString amount = index.data(LineModel::AmountRole).toString();
    const int amountWidth = tm.horizontalAdvance(amount) + 2;
    // QRect::right() is left + width - 1, hence the + 1. With inner from 17 to 316 and an amount
    // 60 wide, the box starts at 257 and ends at 316.
    const QRect amountLogical(inner.right() - amountWidth + 1, inner.top(), amountWidth, inner.height());
    painter->setFont(titleFont);
    painter->setPen(ink);
    painter->drawText(QStyle::visualRect(option.direction, inner, amountLogical), Qt::AlignCenter, amount);

    // The amount is never shortened; the texts get what remains after a 12 pixel gap. An inner
    // width of 300 and an amount of 60 leave 228, and a very narrow row leaves 0 instead of a
    // negative width.
    const QRect textsLogical(inner.left(), inner.top(), std::max(0, inner.width() - amountWidth - 12),
                             inner.height());
    const QRect texts = QStyle::visualRect(option.direction, inner, textsLogical);
    const int align = int(QStyle::visualAlignment(option.direction, Qt::AlignLeft)) | Qt::AlignVCenter;
    const int top = texts.top() + (texts.height() - (tm.height() + kDepositLineSpacing + sm.height())) / 2;
    // Shortened first and isolated afterwards, so the cut cannot remove the closing mark.
    const QString title =
        ownDirection(tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, texts.width()));
    painter->drawText(QRect(texts.left(), top, texts.width(), tm.height()), align, title);
    painter->setFont(smallFont);
    painter->setPen(enabled ? QColor(0x53, 0x63, 0x5C) : QColor(0x8A, 0x94, 0x90));
    painter->drawText(
        QRect(texts.left(), top + tm.height() + kDepositLineSpacing, texts.width(), sm.height()), align,
        sm.elidedText(index.data(LineModel::SubtitleRole).toString(), Qt::ElideRight, texts.width()));
    painter->restore();
}

bool LineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    // A row cut short shows whole as plain text.
    if (event && index.isValid()) {
        // Appears for every valid row, cut or not. The amount is left out because the card always
        // shows it in full.
        QToolTip::showText(event->globalPos(),
                           plainToolTip(index.data(Qt::DisplayRole).toString() + QLatin1Char('\n') +
                                        index.data(LineModel::SubtitleRole).toString()),
                           view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

LineList::LineList(const QString& objectName, QWidget* parent) : QListView(parent) {
    setObjectName(objectName);
    model_ = new LineModel(this);
    setModel(model_);
    // The view does not take ownership of a delegate, so the parent given here is what deletes it.
    setItemDelegate(new LineDelegate(this));
    setUpCardList(this);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT chosen(index.data(LineModel::IdRole).toString());
    });
}

void LineList::setRows(QList<LineRow> rows) {
    model_->setRows(std::move(rows));
    fit();
}

void LineList::fit() {
    // Layouts stop at 524,287 pixels: a longer list keeps a height below
    // that and scrolls its own rows, so that every row stays reachable.
    const int all = cardListHeight(this);
    // A list measuring 600000 is fixed at 500000 with its own scroll bar when needed; a shorter
    // one shows every row and has none.
    setVerticalScrollBarPolicy(all > kDepositListMaxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFixedHeight(std::min(all, kDepositListMaxHeight));
}

void LineList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const QModelIndex index = currentIndex();
    // Returns before the base class, which has its own handling for these keys. Without a current
    // row they go there too, as do the arrow keys.
    if (index.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Q_EMIT chosen(index.data(LineModel::IdRole).toString());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void LineList::changeEvent(QEvent* event) {
    // The base class goes first, so the view has taken in the new font or style before fit
    // measures the rows.
    QListView::changeEvent(event);
    // Row heights follow the font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void LineList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    // Without focus, a current row that changes from code leaves the page where the user had
    // scrolled it.
    if (hasFocus())
        scrollPageToRow(this, current, 8);
}

} // namespace kwantel::rent_deposit
