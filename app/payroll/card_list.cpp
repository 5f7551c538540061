/*
 * Shows rows as painted cards in a list that is as tall as its content. setRows hands the rows to
 * the model and then fits the view; the model serves each field under its own role, and the
 * delegate reads those roles to paint. A click and the Enter or Space key both end in chosen with
 * the row's key. sizeHint and paint share the constants below, so a change to the layout in one
 * has to be matched in the other.
 */
#include "payroll/card_list.h"

#include "core/card_paint.h"
#include "core/icons.h"

#include <QKeyEvent>
#include <QPainter>

namespace kwantel::payroll {

namespace {
constexpr int kGap = 4;
constexpr int kPadX = 14;
constexpr int kPadY = 10;
constexpr int kIcon = 24;
constexpr int kTrail = 18;

} // namespace

void CardListModel::setRows(QList<CardRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// The rows have no children, so a valid parent must give 0.
int CardListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const CardRow& row = rows_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + row.subtitle;
    case KeyRole:
        return row.key;
    case SubtitleRole:
        return row.subtitle;
    case IconRole:
        return row.icon;
    case IconColorRole:
        return row.iconColor;
    case TrailingRole:
        return row.trailing;
    default:
        return {};
    }
}

QSize CardListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Two text lines with 2 pixels between them, or the icon if that is taller, plus padding and
    // gap on both sides. Font heights of 20 and 17 give max(39, 24) + 20 + 8 = 67; paint takes
    // gaps and padding off again and has exactly 39 left for the texts.
    const int lines =
        QFontMetrics(cardTitleFont(option.font)).height() + 2 + QFontMetrics(option.font).height();
    return {option.rect.width(), std::max(lines, kIcon) + 2 * kPadY + 2 * kGap};
}

void CardListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QRect card = option.rect.adjusted(0, kGap, 0, -kGap);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintCardFrame(painter, option, card);

    // Positions are worked out from left to right and then mirrored within the card for a
    // right-to-left layout, so start and end stay in unmirrored coordinates.
    const auto place = [&](const QRect& logical) {
        return QStyle::visualRect(option.direction, card, logical);
    };
    const QString icon = index.data(CardListModel::IconRole).toString();
    int start = card.left() + kPadX;
    if (!icon.isEmpty()) {
        const QRect r = place(QRect(start, card.center().y() - kIcon / 2, kIcon, kIcon));
        painter->drawPixmap(
            r, icons::pixmap(icon, index.data(CardListModel::IconColorRole).value<QColor>(), kIcon));
        start += kIcon + 12;
    }
    int end = card.right() - kPadX;
    const QString trailing = index.data(CardListModel::TrailingRole).toString();
    if (!trailing.isEmpty()) {
        const QRect r = place(QRect(end - kTrail, card.center().y() - kTrail / 2, kTrail, kTrail));
        QPixmap mark = icons::pixmap(trailing, icons::kMuted, kTrail);
        // The chevron has to point the way the layout runs; other marks are painted as they are.
        if (option.direction == Qt::RightToLeft && trailing == QLatin1String("chevron"))
            mark = mark.transformed(QTransform().scale(-1, 1));
        painter->drawPixmap(r, mark);
        end -= kTrail + 10;
    }
    // On a very narrow card start can pass end; the width is then 0 and not negative.
    const QRect texts =
        place(QRect(start, card.top() + kPadY, std::max(0, end - start), card.height() - 2 * kPadY));
    const QFont heading = cardTitleFont(option.font);
    const QFontMetrics hm(heading), fm(option.font);
    const int top = texts.top() + (texts.height() - (hm.height() + 2 + fm.height())) / 2;
    const int align = int(QStyle::visualAlignment(option.direction, Qt::AlignLeft)) | Qt::AlignVCenter;
    painter->setFont(heading);
    painter->setPen(QColor(0x1A, 0x24, 0x20));
    // A name from the service keeps its own direction inside the row.
    const QString title =
        QChar(0x2068) + hm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, texts.width()) +
        QChar(0x2069);
    painter->drawText(QRect(texts.left(), top, texts.width(), hm.height()), align, title);
    painter->setFont(option.font);
    painter->setPen(QColor(0x53, 0x63, 0x5C));
    painter->drawText(
        QRect(texts.left(), top + hm.height() + 2, texts.width(), fm.height()), align,
        fm.elidedText(index.data(CardListModel::SubtitleRole).toString(), Qt::ElideRight, texts.width()));
    painter->restore();
}

CardList::CardList(const QString& objectName, QWidget* parent) : QListView(parent) {
    setObjectName(objectName);
    model_ = new CardListModel(this);
    setModel(model_);
    setItemDelegate(new CardListDelegate(this));
    setUpCardList(this);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT chosen(index.data(CardListModel::KeyRole).toString());
    });
}

void CardList::setRows(QList<CardRow> rows) {
    model_->setRows(std::move(rows));
    fit();
}

void CardList::fit() {
    // Needs the new rows in the model, as both the height and the visibility come from them.
    setFixedHeight(cardListHeight(this));
    setVisible(model_->rowCount() > 0);
}

void CardList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Without a current row the key goes on to QListView. A model reset clears the current row, so
    // after setRows a row has to become current before Enter can choose it.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && currentIndex().isValid()) {
        Q_EMIT chosen(currentIndex().data(CardListModel::KeyRole).toString());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace kwantel::payroll
