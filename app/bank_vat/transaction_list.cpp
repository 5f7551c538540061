/*
 * Feeds the open bank lines to a list view and paints each one as a card. Setting the rows also
 * works out one subtitle per line, so the line list and the subtitle list match index for index.
 * The view asks the model for texts and flags by role, and the delegate draws from those answers
 * alone, without touching the line itself. A busy run or a language change leaves the set of rows
 * as it is and is announced as changed data, not as a reset.
 */
#include "bank_vat/transaction_list.h"

#include "core/bidi.h"
#include "core/l10n.h"
#include "core/main.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace kwantel::bank {

TransactionModel::TransactionModel(QObject* parent) : QAbstractListModel(parent) {}

void TransactionModel::setRows(QList<Transaction> rows, Directory directory) {
    beginResetModel();
    rows_ = std::move(rows);
    // The directory has to be in place before the loop below, because subtitle() looks up each
    // suggestion in it.
    directory_ = std::move(directory);
    subtitles_.clear();
    subtitles_.reserve(rows_.size());
    for (const Transaction& t : rows_)
        subtitles_.append(subtitle(t));
    endResetModel();
}

void TransactionModel::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    // Views don't notice by themselves that flags() now answers differently. With 3 rows the
    // signal spans rows 0 to 2; an empty list has no valid index to send.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

// The fallback wording is chosen when subtitle() runs, so the cached texts would stay in the old
// language without this pass.
void TransactionModel::retext() {
    for (qsizetype i = 0; i < rows_.size(); ++i)
        subtitles_[i] = subtitle(rows_.at(i));
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

QString TransactionModel::subtitle(const Transaction& t) const {
    const QString what = t.suggestion ? directory_.suggestionText(*t.suggestion)
                                      : l10n::tr("Kies wat dit is", "Choose what this is", "اختر ما هذا");
    return t.date() + QStringLiteral(" · ") + what;
}

int TransactionModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a row, and a flat list has none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TransactionModel::data(const QModelIndex& index, int role) const {
    // Both lists have the same length, so this one check also covers the subtitle lookups below.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Transaction& t = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return t.title();
    case SubtitleRole:
        return subtitles_.at(index.row());
    case AmountRole:
        return t.amountText();
    case IncomingRole:
        // A line without an amount counts as 0 and so as incoming; -1 cent gives false.
        return t.amountCents.value_or(0) >= 0;
    case Qt::AccessibleTextRole:
        return t.title() + QStringLiteral(", ") + subtitles_.at(index.row()) + QStringLiteral(", ") +
               t.amountText();
    default:
        return {};
    }
}

Qt::ItemFlags TransactionModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return Qt::NoItemFlags;
    // Without these flags a row can be neither selected nor activated, and paint() greys its
    // texts.
    if (busy_ || rows_.at(index.row()).bookingBlocked)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QSize TransactionDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The view gives each row its whole width; only the height is asked.
    return {1, kRowHeight};
}

void TransactionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    static const QColor kBorder(0xD5, 0xE3, 0xDC);
    static const QColor kHover(0xEE, 0xF4, 0xF1);
    static const QColor kText(0x1C, 0x2A, 0x25);
    static const QColor kMuted(0x53, 0x63, 0x5C);
    static const QColor kGreen(0x1E, 0x7A, 0x4F);
    static const QColor kDisabled(0x9D, 0xB8, 0xAE);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Both the view's state and the row's own flag must allow it; a blocked line looks disabled in
    // an enabled list.
    const bool enabled =
        option.state.testFlag(QStyle::State_Enabled) && index.flags().testFlag(Qt::ItemIsEnabled);
    const bool hot = enabled && (option.state.testFlag(QStyle::State_MouseOver) ||
                                 option.state.testFlag(QStyle::State_HasFocus) ||
                                 option.state.testFlag(QStyle::State_Selected));
    // Of the row height of 68 the card takes 61. The half pixels centre the 1-pixel outline on
    // whole pixels.
    const QRectF card = QRectF(option.rect).adjusted(1.5, 3.5, -1.5, -3.5);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter->fillPath(path, hot ? kHover : QColor(Qt::white));
    painter->setPen(QPen(kBorder, 1));
    painter->drawPath(path);

    const bool rtl = option.direction == Qt::RightToLeft;
    const QRect inner = option.rect.adjusted(16, 10, -16, -10);
    QFont amountFont = option.font;
    amountFont.setWeight(QFont::DemiBold);
    const QString amount = main::isolateLtr(index.data(TransactionModel::AmountRole).toString());
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
    // QRect::right() is left + width - 1, hence the + 1. With inner from 16 to 315 and an amount
    // 80 wide, the amount covers 236 to 315 and the text 16 to 223, which leaves a gap of 12.
    QRect amountRect(inner.right() - amountWidth + 1, inner.top(), amountWidth, inner.height());
    QRect textRect(inner.left(), inner.top(), inner.width() - amountWidth - 12, inner.height());
    if (rtl) {
        amountRect.moveLeft(inner.left());
        // Mirrored, the same amount covers 16 to 95 and the text starts at 108, again 12 pixels
        // apart.
        textRect.moveLeft(amountRect.right() + 13);
    }

    QFont titleFont = option.font;
    titleFont.setWeight(QFont::DemiBold);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(option.font);
    const int titleHeight = titleMetrics.height();
    painter->setFont(titleFont);
    painter->setPen(enabled ? kText : kDisabled);
    bidi::drawCell(painter, QRect(textRect.left(), textRect.top(), textRect.width(), titleHeight),
                   index.data(Qt::DisplayRole).toString(), option.direction);
    painter->setFont(option.font);
    painter->setPen(enabled ? kMuted : kDisabled);
    bidi::drawCell(
        painter,
        QRect(textRect.left(), textRect.top() + titleHeight + 4, textRect.width(), smallMetrics.height()),
        index.data(TransactionModel::SubtitleRole).toString(), option.direction);
    painter->setFont(amountFont);
    // Disabled wins over the green of incoming money.
    painter->setPen(!enabled                                              ? kDisabled
                    : index.data(TransactionModel::IncomingRole).toBool() ? kGreen
                                                                          : kText);
    // The side is already chosen for the direction; AlignAbsolute stops Qt from mirroring it a
    // second time.
    painter->drawText(amountRect,
                      (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter, amount);
    painter->restore();
}

} // namespace kwantel::bank
