/*
 * Shows rows of text, icons and an optional button as painted cards in a list that sets its own
 * height. CardList::setRows hands the rows to the model, then fit() asks the delegate for row
 * heights and fixes the height of the widget. Measuring and painting share parts() and texts(), so
 * a change to the layout belongs there, or the heights no longer match what is drawn. Clicks and
 * keys come back out as the signals chosen and action, which carry a row number and not a key.
 */
#include "core/card_list.h"

#include "core/bidi.h"
#include "core/icons.h"
#include "core/widgets.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolTip>

namespace kwantel {

namespace {
// The colours of painted cards.
const QColor kCardInk{0x1A, 0x24, 0x20};
const QColor kCardMuted{0x53, 0x63, 0x5C};
const QColor kCardGrey{0x8A, 0x94, 0x90}; // struck through or dimmed
const QColor kCardOutline{0xD5, 0xE3, 0xDC};
const QColor kCardHover{0xEE, 0xF4, 0xF1};
const QColor kCardFocus{0x12, 0x61, 0x53};
const QColor kCardRing{0x0B, 0x5D, 0x4B};
const QColor kCardSelected{0xE8, 0xF3, 0xEE};
const QColor kCardTint{0xE8, 0xF4, 0xEE};
const QColor kCardTintOutline{0xBF, 0xDC, 0xCB};
const QColor kCardActionOff{0xEE, 0xF0, 0xEF};
const QColor kCardActionHover{0xE4, 0xF0, 0xEA};

// Layouts stop at 524,287 pixels: a longer list keeps a height below that
// and scrolls its own rows, so that every row stays reachable.
constexpr int kCardListMaxHeight = 500000;
constexpr int kCardHeadingHeight = 30; // a heading between rows
constexpr int kCardIconGap = 12;       // after the icon at the start
constexpr int kCardEndGap = 12;        // before a mark or an action button
constexpr int kCardDetailGap = 2;      // above a third line
constexpr int kCardFollowMargin = 8;   // around the row the page follows

QFont cardTitleFont(const CardListOptions& options, QFont font) {
    font.setWeight(options.titleWeight);
    if (options.titleSize > 0)
        font.setPointSizeF(options.titleSize);
    return font;
}

QFont cardSubtitleFont(const CardListOptions& options, QFont font) {
    if (options.subtitleSize > 0)
        font.setPointSizeF(options.subtitleSize);
    return font;
}

QFont cardHeadingFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// The top of a part `size` high in the middle of `card`.
int cardMiddle(const QRect& card, int size) {
    // In a card from 0 to 99 the centre is 49, so a part 40 high starts at 49 - 20 + 1 = 30 and
    // ends at 69, with 30 pixels free above and below.
    return card.center().y() - size / 2 + 1;
}

// Draws `text` in `box`: on the leading side, in the interface's direction
// or its own; cut with "…" where it does not fit in one line or, with
// `wrap`, in `lines` lines (a long text is cut before it is measured).
void drawCardText(QPainter* painter, const QRect& box, const QString& text, const QFont& font, int lines,
                  bool wrap, bool ownDirection, Qt::LayoutDirection interface) {
    painter->setFont(font);
    const QString shown = wrap ? elideLines(text, font, box.width(), lines)
                               : bidi::elided(text, QFontMetrics(font), box.width());
    QTextOption option = bidi::cellOption(shown, interface);
    // Only the reading direction changes here; cellOption has already fixed the side from the
    // interface's direction.
    if (!ownDirection)
        option.setTextDirection(interface);
    // cellOption sets NoWrap, so a wrapped text has to replace it. A single word wider than the
    // box breaks inside the word.
    if (wrap)
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter->drawText(QRectF(box), shown, option);
}

// The row behind `index`, or null when the index is invalid, past the end or from another kind of
// model. The pointer leads into the model's own list and holds only until the next setRows.
const CardRow* cardRowAt(const QModelIndex& index) {
    const auto* model = qobject_cast<const CardListModel*>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rows().size())
        return nullptr;
    return &model->rows()[index.row()];
}

bool cardDoesSomething(const CardRow& row) {
    return !row.heading && (row.choosable || row.action);
}

// Scrolls the page around `view` (the nearest scroll area that holds it) so
// that the row `index` shows with `margin` pixels around its middle half; a
// list outside a scroll area is left as it is.
void scrollPageToRow(QListView* view, const QModelIndex& index, int margin) {
    if (!index.isValid())
        return;
    for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        // A scroll area that does not hold the view inside its scrolled widget is passed over, and
        // the search goes on further up.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(view))
            continue;
        const QRect row = view->visualRect(index);
        const QPoint middle = view->viewport()->mapTo(area->widget(), row.center());
        // The vertical margin counts from the row's middle: a row 60 high with a margin of 8 asks
        // for 38 pixels above and below it.
        area->ensureVisible(middle.x(), middle.y(), 0, row.height() / 2 + margin);
        return;
    }
}
} // namespace

// ---- model ---------------------------------------------------------------------------

void CardListModel::setRows(QList<CardRow> rows) {
    // The reset makes a view drop its current index, which is why CardList::setRows puts it back
    // afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void CardListModel::changedAll(int role) {
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {role});
}

void CardListModel::setActionsEnabled(bool on) {
    if (on == actionsEnabled_)
        return;
    actionsEnabled_ = on;
    changedAll(ActionEnabledRole);
}

void CardListModel::setRowsEnabled(bool on) {
    if (on == rowsEnabled_)
        return;
    rowsEnabled_ = on;
    changedAll(EnabledRole);
}

void CardListModel::setSelectedKey(const QString& key) {
    if (key == selectedKey_)
        return;
    // The old row has to be looked up before the key is replaced. Only the rows that lose and gain
    // the selection are announced, and an empty key stands for no selection. A key whose row is
    // not there yet is kept: data() compares keys, so the row shows as selected once setRows
    // brings it.
    const int before = selectedKey_.isEmpty() ? -1 : rowOf(selectedKey_);
    selectedKey_ = key;
    const int after = key.isEmpty() ? -1 : rowOf(key);
    for (const int changed : {before, after})
        if (changed >= 0)
            Q_EMIT dataChanged(index(changed), index(changed), {SelectedRole});
}

// The first row with this key, or -1. The search runs through the whole list, so it is better kept
// out of painting.
int CardListModel::rowOf(const QString& key) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key)
            return i;
    return -1;
}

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
    // What a screen reader says: the texts that are not empty, then the name of the action. A row
    // titled "Rent" with trailing text "500" and nothing else reads "Rent, 500". The action's name
    // is asked for at each read and not stored.
    case Qt::AccessibleTextRole: {
        QStringList parts;
        for (const QString& part : {row.title, row.subtitle, row.detail, row.trailing})
            if (!part.isEmpty())
                parts.append(part);
        if (row.action)
            parts.append(actionText_());
        return parts.join(QStringLiteral(", "));
    }
    case KeyRole:
        return row.key;
    case SubtitleRole:
        return row.subtitle;
    case DetailRole:
        return row.detail;
    case TrailingRole:
        return row.trailing;
    case IconRole:
        return row.icon;
    case MarkRole:
        return row.mark;
    case StruckRole:
        return row.struck;
    case TintedRole:
        return row.tinted;
    case SelectedRole:
        // Without the first test, a row with an empty key would show as selected while nothing is.
        return !selectedKey_.isEmpty() && row.key == selectedKey_;
    case EnabledRole:
        return rowsEnabled_;
    case ActionRole:
        return row.action;
    case ActionEnabledRole:
        return row.action && actionsEnabled_;
    default:
        return {};
    }
}

// A heading gets no flags at all, so the arrow keys pass over it and it cannot become the current
// row.
Qt::ItemFlags CardListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_.size() || rows_[index.row()].heading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- delegate ------------------------------------------------------------------------

CardDelegate::CardDelegate(const CardListOptions& options, QObject* parent)
    : QStyledItemDelegate(parent), options_(options) {}

// The item without the space around its card. Two neighbouring cards stand twice `gap` apart, and
// rowHeight adds the same two gaps back.
QRect CardDelegate::cardRect(const QRect& item) const {
    return item.adjusted(options_.inset, options_.gap, -options_.inset, -options_.gap);
}

// Shares out the card's width as if the interface ran left to right; callers mirror the result
// with QStyle::visualRect. The icon takes from the start; the action, the mark and the trailing
// text take from the end, in that order, and the texts get what is left. A part the row lacks
// stays an invalid rectangle, which paint() tests for.
CardDelegate::Parts CardDelegate::parts(const CardRow& row, const QRect& card, const QFont& font) const {
    const CardListOptions& o = options_;
    const QRect content = card.adjusted(o.padX, o.padY, -o.padX, -o.padY);
    int start = content.left();
    // `end` is one past the last pixel, unlike QRect::right(), so that widths are plain
    // differences.
    int end = content.left() + content.width();
    Parts p;
    if (!row.icon.isEmpty() && o.iconSize > 0) {
        p.icon = QRect(start, cardMiddle(card, o.iconSize), o.iconSize, o.iconSize);
        start += o.iconSize + kCardIconGap;
    }
    if (row.action && o.action.size > 0) {
        // The button reaches into the end padding. With a card from 0 to 399, padX 16 and size 32,
        // it starts at 399 - 16 + 6 - 32 = 357 and ends at 388, while the content ends at 383.
        // What comes before it then ends at 357 - 12 = 345.
        p.action = QRect(card.right() - o.padX + 6 - o.action.size, cardMiddle(card, o.action.size),
                         o.action.size, o.action.size);
        end = p.action.left() - kCardEndGap;
    }
    if (!row.mark.isEmpty() && o.markSize > 0) {
        p.mark = QRect(end - o.markSize, cardMiddle(card, o.markSize), o.markSize, o.markSize);
        end = p.mark.left() - kCardEndGap;
    }
    if (!row.trailing.isEmpty()) {
        // Measured with the same font and the same cut by oneLine as paint() uses, plus two pixels
        // to spare. The trailing text is not elided: it takes the width it needs and the other
        // texts give way.
        const int width =
            QFontMetrics(cardTitleFont(o, font)).horizontalAdvance(bidi::oneLine(row.trailing)) + 2;
        // In a wrapping list the text is set at the top of the content; otherwise it is centred
        // over the whole card height.
        p.trailing = o.wrap ? QRect(end - width, content.top(), width, content.height())
                            : QRect(end - width, card.top(), width, card.height());
        end -= width + o.trailingGap;
    }
    // A long trailing text can use up all the room; the width then stops at 0 and does not turn
    // negative.
    p.texts = QRect(start, content.top(), std::max(0, end - start), content.height());
    return p;
}

// The fonts and heights of the texts at a given width. `block` is the height of the whole stack,
// which rowHeight builds on and paint() centres.
CardDelegate::Texts CardDelegate::texts(const CardRow& row, int width, const QFont& font) const {
    const CardListOptions& o = options_;
    Texts t;
    t.title = cardTitleFont(o, font);
    t.title.setStrikeOut(row.struck);
    t.subtitle = cardSubtitleFont(o, font);
    const QFontMetrics tm(t.title), sm(t.subtitle);
    if (o.wrap) {
        // Lines as the texts need them: the title up to two, the subtitle
        // up to its row's most.
        t.titleLines = lineCount(row.title, t.title, width, 2);
        t.titleHeight = t.titleLines * tm.lineSpacing();
        t.subtitleHeight = lineCount(row.subtitle, t.subtitle, width, row.subtitleLines) * sm.lineSpacing();
        t.detailHeight = lineCount(row.detail, t.subtitle, width, 1) * sm.lineSpacing();
    } else {
        // One line each, and every row of the list as tall as the next.
        t.titleHeight = tm.height();
        // An empty subtitle still takes its line here, so that rows with and without one are
        // equally tall.
        t.subtitleHeight = sm.height();
        t.detailHeight = row.detail.isEmpty() ? 0 : sm.height();
    }
    // With a title of 20, a line gap of 4, and a subtitle and a detail of 16 each, the block is 20
    // + 4 + 16 + 2 + 16 = 58. A wrapping list leaves out the gap and line of an empty subtitle.
    t.block = t.titleHeight;
    if (!o.wrap || !row.subtitle.isEmpty())
        t.block += o.lineGap + t.subtitleHeight;
    if (t.detailHeight > 0)
        t.block += kCardDetailGap + t.detailHeight;
    return t;
}

int CardDelegate::rowHeight(const CardRow& row, int width, const QFont& font) const {
    if (row.heading)
        return kCardHeadingHeight;
    const QRect card = cardRect(QRect(0, 0, width, 100)); // only its width counts
    // The order matters: the other parts decide the width left for the texts, and that width
    // decides how many lines they wrap into.
    const Texts t = texts(row, parts(row, card, font).texts.width(), font);
    int content = t.block;
    // As tall as each part at its start and end.
    if (!row.icon.isEmpty())
        content = std::max(content, options_.iconSize);
    if (!row.mark.isEmpty())
        content = std::max(content, options_.markSize);
    // The button's size counts for rows without an action too, so they are no lower than the rows
    // that have one.
    content = std::max(content, options_.action.size);
    // A block of 58 with padY 12 and gap 4 gives 58 + 24 + 8 = 90.
    return content + 2 * options_.padY + 2 * options_.gap;
}

// The button's place depends on the card alone, because parts() sets it before the mark and the
// trailing text. A bare row with just the action is therefore enough, and the font does not
// matter. Painting, clicks and tool tips have to agree on this rectangle.
QRect CardDelegate::actionRect(const QRect& item, Qt::LayoutDirection direction) const {
    CardRow row;
    row.action = true;
    const QRect card = cardRect(item);
    return QStyle::visualRect(direction, card, parts(row, card, {}).action);
}

QSize CardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Rows that wrap are as wide as the view; the others take its width
    // when they are laid out.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    // The delegate's parent has to be the view for this to work; with any other parent the width
    // falls back to that of the option.
    const int width = options_.wrap && view ? view->viewport()->width() : option.rect.width();
    const CardRow* row = cardRowAt(index);
    return {width, row ? rowHeight(*row, options_.wrap ? width : option.rect.width(), option.font) : 0};
}

void CardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const CardRow* row = cardRowAt(index);
    if (!row)
        return;
    const CardListOptions& o = options_;
    const Qt::LayoutDirection direction = option.direction;
    // Each return below this line needs its own restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row->heading) {
        painter->setPen(kCardMuted);
        // The title is cut before it is put in capitals, so a very long one costs little. The box
        // leaves 8 pixels above and 2 below, which is 20 of the 30 for the text.
        drawCardText(painter, option.rect.adjusted(o.padX, 8, -o.padX, -2),
                     bidi::oneLine(row->title).toUpper(), cardHeadingFont(option.font), 1, true, true,
                     direction);
        painter->restore();
        return;
    }

    const bool enabled = index.data(CardListModel::EnabledRole).toBool();
    const bool selected = index.data(CardListModel::SelectedRole).toBool();
    const bool hover = row->choosable && enabled && (option.state & QStyle::State_MouseOver);
    // The focus shows only while the window is active.
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active);
    const QRect card = cardRect(option.rect);

    // The card.
    QPainterPath shape;
    const qreal in = o.outlineInset;
    shape.addRoundedRect(QRectF(card).adjusted(in, in, -in, -in), o.radius, o.radius);
    // A plain card is bare until the pointer or the focus is on it.
    if (o.plain) {
        if (hover)
            painter->fillPath(shape, kCardHover);
        if (focused && row->choosable) {
            painter->setPen(QPen(kCardFocus, 2.0));
            painter->drawPath(shape);
        }
    } else {
        // The first that applies wins: a selected row hides its tint, and a tinted row does not
        // change under the pointer.
        painter->fillPath(shape, selected      ? kCardSelected
                                 : row->tinted ? kCardTint
                                 : hover       ? kCardHover
                                               : QColor(Qt::white));
        const bool ring = selected || (focused && !o.dashedFocus);
        painter->setPen(QPen(ring          ? kCardFocus
                             : row->tinted ? kCardTintOutline
                                           : kCardOutline,
                             ring ? 2.0 : 1.0));
        painter->drawPath(shape);
    }
    if (focused && o.dashedFocus) {
        // The keyboard's ring stands apart from the selection's outline.
        const qreal edge = o.gap - 1.5;
        // With a gap of 4 the ring's path lies 2.5 pixels inside the row. Its 2-pixel stroke
        // covers 1.5 to 3.5 and so stops half a pixel before the card, which starts at 4.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(option.rect).adjusted(0.5, edge, -0.5, -edge), o.radius + 2, o.radius + 2);
        painter->setPen(QPen(kCardRing, 2.0, Qt::DashLine));
        painter->drawPath(ring);
    }

    const Parts p = parts(*row, card, option.font);
    // parts() works left to right; this mirrors a rectangle inside the card for a right-to-left
    // interface.
    const auto place = [&](const QRect& logical) { return QStyle::visualRect(direction, card, logical); };
    if (p.icon.isValid())
        painter->drawPixmap(place(p.icon), icons::pixmap(row->icon, row->iconColor, o.iconSize));
    if (p.mark.isValid()) {
        QPixmap mark =
            icons::pixmap(row->mark, row->markColor.isValid() ? row->markColor : icons::kMuted, o.markSize);
        // A chevron points onward, so it is flipped where the interface runs the other way. Other
        // marks are drawn as they are.
        if (direction == Qt::RightToLeft && row->mark == QLatin1String("chevron"))
            mark = mark.transformed(QTransform().scale(-1, 1));
        painter->drawPixmap(place(p.mark), mark);
    }
    if (p.action.isValid()) {
        const bool on = index.data(CardListModel::ActionEnabledRole).toBool();
        const QRect button = place(p.action);
        // A round button keeps its circle at all times, grey when the action is off. Any other
        // button gets a background only while the action is on and the pointer is anywhere over
        // the row, not just over the button.
        if (o.action.round) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(on ? kCardTint : kCardActionOff);
            painter->drawEllipse(button.adjusted(1, 1, -1, -1));
        } else if (on && (option.state & QStyle::State_MouseOver)) {
            QPainterPath back;
            back.addRoundedRect(QRectF(button), 8, 8);
            painter->fillPath(back, kCardActionHover);
        }
        const int size = o.action.iconSize;
        const QRect icon(button.center().x() - size / 2 + 1, button.center().y() - size / 2 + 1, size, size);
        o.action.icon.paint(painter, icon, Qt::AlignCenter, on ? QIcon::Normal : QIcon::Disabled);
    }

    const Texts t = texts(*row, p.texts.width(), option.font);
    if (p.trailing.isValid()) {
        // An amount reads left to right in every language, at the end.
        QTextOption amount = bidi::cellOption(row->trailing, direction, true);
        // cellOption centres vertically; only the vertical part is replaced and the side is kept.
        if (o.wrap) // level with the title's first line
            amount.setAlignment((amount.alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        painter->setFont(cardTitleFont(o, option.font));
        painter->setPen(enabled ? o.trailingColor : kCardGrey);
        painter->drawText(QRectF(place(p.trailing)), bidi::oneLine(row->trailing), amount);
    }
    const QRect box = place(p.texts);
    // The block is centred in the content: a block of 58 in a box of 64 starts 3 pixels down. This
    // is what lines up the texts when an icon makes the row taller than they need.
    int top = box.top() + (box.height() - t.block) / 2;
    painter->setPen(row->struck || !enabled ? kCardGrey : kCardInk);
    drawCardText(painter, QRect(box.left(), top, box.width(), t.titleHeight), row->title, t.title,
                 t.titleLines, o.wrap, true, direction);
    top += t.titleHeight + o.lineGap;
    if (!o.wrap || !row->subtitle.isEmpty()) {
        painter->setPen(!enabled ? kCardGrey : o.subtitleInk ? kCardInk : kCardMuted);
        drawCardText(painter, QRect(box.left(), top, box.width(), t.subtitleHeight), row->subtitle,
                     t.subtitle, row->subtitleLines, o.wrap, o.ownDirection, direction);
        top += t.subtitleHeight + kCardDetailGap;
    }
    if (t.detailHeight > 0) {
        painter->setPen(enabled ? kCardMuted : kCardGrey);
        drawCardText(painter, QRect(box.left(), top, box.width(), t.detailHeight), row->detail, t.subtitle, 1,
                     o.wrap, o.ownDirection, direction);
    }
    painter->restore();
}

bool CardDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    const CardRow* row = cardRowAt(index);
    if (event && row && event->type() == QEvent::ToolTip) {
        // The button lies inside the row, so its tip has to be tried before the tip for the whole
        // row.
        if (row->action && options_.action.size > 0 &&
            actionRect(option.rect, option.direction).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), plainToolTip(options_.action.text()), view);
            return true;
        }
        if (options_.wholeTextTips) {
            // A row cut short shows whole, as plain text.
            QStringList whole{row->title};
            for (const QString& line : {row->subtitle, row->detail})
                if (!line.isEmpty())
                    whole.append(line);
            QToolTip::showText(event->globalPos(), plainToolTip(whole.join(QLatin1Char('\n'))), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- view ----------------------------------------------------------------------------

CardList::CardList(const QString& objectName, QWidget* parent, const CardListOptions& options)
    : QListView(parent), model_(new CardListModel(this)), delegate_(new CardDelegate(options, this)) {
    setObjectName(objectName);
    // The model needs the action's name for its accessible text.
    model_->setActionText(options.action.text);
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    // Qt then takes the size of one row for all of them. fit() reads this same flag to choose how
    // it measures.
    setUniformItemSizes(!options.wrap);
    if (options.wrap)
        setResizeMode(QListView::Adjust);
    // The selection shown is the model's selected key, not Qt's selection, so a click alone does
    // not mark a row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(options.fill || options.mostRows > 0 ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    // Without `fill`, fit() sets the height, so the layout must not stretch the list.
    if (!options.fill)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // A row that offers the action takes a click only on its button.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const CardRow* row = cardRowAt(index);
        if (row && row->choosable && !row->heading && !row->action)
            Q_EMIT chosen(index.row());
    });
}

void CardList::setRows(QList<CardRow> rows) {
    // The current row is kept by its number, since the reset forgets it. If the order changed, it
    // is another card that is current afterwards; if the list became too short, none is.
    const int current = currentIndex().row();
    bool choosable = false;
    bool acting = false;
    for (const CardRow& row : rows) {
        choosable = choosable || (row.choosable && !row.heading);
        acting = acting || row.action;
    }
    // The rows are moved away here, so the loop that looks at them has to come first.
    model_->setRows(std::move(rows));
    // Only a list whose rows do something takes the focus and shows a hand.
    setFocusPolicy(choosable || acting ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(choosable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    fittedWidth_ = -1;
    fit();
    if (delegate_->options().hideWhenEmpty)
        setVisible(model_->rowCount() > 0);
    if (current >= 0 && current < model_->rowCount())
        setCurrentIndex(model_->index(current));
}

// Sets the height to that of the rows shown and decides whether a scroll bar is allowed. With
// `fill` the layout gives the height and nothing is done.
void CardList::fit() {
    const CardListOptions& o = delegate_->options();
    const int count = model_->rowCount();
    if (o.fill)
        return;
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    // Stored before the height changes, because setFixedHeight can lead to resizeEvent, which
    // compares against it and would otherwise call fit() again.
    fittedWidth_ = width;
    // With 12 rows of 60 pixels and mostRows 5, `all` is 720 and `shown` is 300, so the list
    // scrolls.
    const int most = o.mostRows > 0 ? std::min(count, o.mostRows) : count;
    long long all = 0;
    long long shown = 0;
    if (uniformItemSizes()) {
        // The first row stands for all. This holds only while a list without wrapping has no
        // headings among its cards, and has a detail in all of its rows or in none.
        const int height = count > 0 ? delegate_->rowHeight(model_->rows().first(), width, font()) : 0;
        all = (long long)height * count;
        shown = (long long)height * most;
    } else {
        for (int i = 0; i < count; ++i) {
            const int height = delegate_->rowHeight(model_->rows()[i], width, font());
            all += height;
            if (i < most)
                shown += height;
        }
    }
    // 10,000 rows of 60 pixels make 600,000. The list then stays 500,000 high and, as `all` is
    // larger, the next line lets it scroll. The cap also keeps the value within an int for
    // setFixedHeight.
    shown = std::min<long long>(shown, kCardListMaxHeight);
    setVerticalScrollBarPolicy(all > shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The rows and the list's border (a style sheet may draw one).
    setFixedHeight(int(shown) + 2 * frameWidth());
    // Rows of different heights have been laid out with the old sizes and need placing again.
    if (!uniformItemSizes())
        doItemsLayout();
}

QRect CardList::actionRect(int row) const {
    // The result is in the viewport's coordinates, the same as those of the mouse events it is
    // compared with.
    return delegate_->actionRect(visualRect(model_->index(row)), layoutDirection());
}

bool CardList::onAction(const QPoint& point, int row) const {
    // The range is tested first because the row can be -1, or past the end once the rows have
    // changed; only then may rows() be read.
    return row >= 0 && row < model_->rowCount() && model_->rows()[row].action &&
           delegate_->options().action.size > 0 && actionRect(row).contains(point);
}

void CardList::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    // Remembers the row whose button was pressed, or -1 for a press elsewhere or with another
    // mouse button. mouseReleaseEvent needs it to tell a full click from a drag onto the button.
    pressedAction_ = event->button() == Qt::LeftButton && index.isValid() && onAction(point, index.row())
                         ? index.row()
                         : -1;
    QListView::mousePressEvent(event);
}

void CardList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // The value is taken and cleared before the base class runs, since that can emit clicked and
    // so run slots that change the list. The tests below therefore look at the rows as they are
    // after it.
    const int pressed = pressedAction_;
    pressedAction_ = -1;
    QListView::mouseReleaseEvent(event);
    // A press and a release on the same button; a double click counts once.
    if (event->button() == Qt::LeftButton && pressed >= 0 && indexAt(point).row() == pressed &&
        onAction(point, pressed) && model_->actionsEnabled())
        Q_EMIT action(pressed);
}

// Enter, Return and Space stand for a click; Delete works only on rows with an action. On such a
// row these keys emit action, and chosen is left to rows without one.
void CardList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    const QModelIndex index = currentIndex();
    if (index.isValid() && (enter || key == Qt::Key_Delete)) {
        // This refers into the model's list, and a slot may replace the rows, so nothing may read
        // it after a signal is emitted.
        const CardRow& row = model_->rows()[index.row()];
        if (row.action) {
            if (model_->actionsEnabled())
                Q_EMIT action(index.row());
        } else if (enter && row.choosable && !row.heading) {
            Q_EMIT chosen(index.row());
        }
        // These keys stop here even when nothing was emitted, for example while actions are off.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CardList::focusInEvent(QFocusEvent* event) {
    // The keyboard lands on the first row that does something (a click
    // places it on the row clicked).
    if (!currentIndex().isValid() && event->reason() != Qt::MouseFocusReason)
        for (int i = 0; i < model_->rowCount(); ++i)
            if (cardDoesSomething(model_->rows()[i])) {
                // This has to happen before the base class runs, because QListView would otherwise
                // put the current index on a row of its own choice.
                setCurrentIndex(model_->index(i));
                break;
            }
    QListView::focusInEvent(event);
}

void CardList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The list is usually as tall as its rows, so scrolling it would not bring a row into sight;
    // the page around it has to move. The test for focus keeps the page still when the current row
    // changes while the user is working elsewhere.
    QListView::currentChanged(current, previous);
    // The page follows the row the keyboard moved to.
    if (hasFocus())
        scrollPageToRow(this, current, kCardFollowMargin);
}

void CardList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    // Only the width matters, because it decides how texts wrap. fit() changes the height itself,
    // and answering to that as well would be wasted work.
    if (width != fittedWidth_)
        fit();
}

void CardList::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    // Row heights follow the font.
    const auto type = event->type();
    // The width stays the same in these cases, so resizeEvent would not bring the heights up to
    // date.
    if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::LayoutDirectionChange)
        fit();
}

} // namespace kwantel
