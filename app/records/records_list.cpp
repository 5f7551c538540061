/*
 * Shows records in a list exactly as tall as its rows. RowList hands new rows to RowModel,
 * measures them and fixes its own height; RowDelegate measures and paints with the same fonts,
 * paddings and line counts, so a change on one side must be made on the other. Rows are measured
 * again when they are replaced, when the width changes, and when the font or layout direction
 * changes. Clicks and keys both go through choose(), which emits chosen for group and document
 * rows.
 */
#include "records/records_list.h"

#include "core/bidi.h"
#include "core/card_paint.h"
#include "core/widgets.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>

namespace kwantel::records {

namespace {

constexpr int kRecordsRowPadX = 12;
constexpr int kRecordsRowPadY = 8;
constexpr int kRecordsTrailingGap = 16;
constexpr int kRecordsHeadingHeight = 30;

QFont recordsSubtitleFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QFont recordsHeadingFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// How many lines `text` takes `width` pixels wide, at most `most`.
int recordsLineCount(const QString& text, const QFont& font, int width, int most) {
    // Empty text takes no line. Other text counts as one line while the width is still zero or
    // negative, since nothing can be wrapped into it.
    if (text.isEmpty() || width <= 0)
        return text.isEmpty() ? 0 : 1;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Stops laying out at `most`, so a long text costs no more than the lines that will be shown;
    // the painter cuts it at the same limit.
    while (lines < most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

// The width the trailing text takes, with its gap.
int recordsTrailingWidth(const Row& row, const QFont& font) {
    if (row.trailing.isEmpty())
        return 0;
    // Measured in the title font because paint() draws the trailing text in that font.
    return QFontMetrics(cardTitleFont(font)).horizontalAdvance(row.trailing) + kRecordsTrailingGap;
}

// Decides hover and focus painting, the focus policy and what choose() accepts, so these agree on
// which rows react.
bool recordsChoosable(const Row& row) {
    return row.kind == Row::Kind::group || row.kind == Row::Kind::document;
}

void recordsDrawLines(QPainter* painter, const QRect& box, const QString& text, const QFont& font, int lines,
                      Qt::LayoutDirection interface) {
    // The text is cut first, then wrapped with the mode recordsLineCount uses, so it breaks where
    // it was measured to break.
    const QString shown = elideLines(text, font, box.width(), lines);
    QTextOption option = bidi::cellOption(shown, interface);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter->setFont(font);
    painter->drawText(QRectF(box), shown, option);
}

} // namespace

// ---- model ---------------------------------------------------------------------------

void RowModel::setRows(QList<Row> rows) {
    // The reset makes views drop their current index and invalidates pointers handed out by row().
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Null for an index out of range, including the -1 of an invalid QModelIndex, so callers can pass
// index.row() unchecked. The pointer holds until the next setRows().
const Row* RowModel::row(int index) const {
    return index >= 0 && index < rows_.size() ? &rows_[index] : nullptr;
}

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    const Row* r = row(index.row());
    if (!r)
        return {};
    if (role == Qt::DisplayRole)
        return r->title;
    // A screen reader gets the whole row as one text, such as "Sales, Posted, 12"; empty parts
    // leave no stray comma.
    if (role == Qt::AccessibleTextRole) {
        QStringList parts{r->title};
        for (const QString& part : {r->subtitle, r->trailing})
            if (!part.isEmpty())
                parts.append(part);
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

Qt::ItemFlags RowModel::flags(const QModelIndex& index) const {
    const Row* r = row(index.row());
    // Headings are neither enabled nor selectable. Other rows stay enabled even if they cannot be
    // chosen, which is why choose() tests the kind itself.
    if (!r || r->kind == Row::Kind::heading)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- delegate ------------------------------------------------------------------------

int RowDelegate::rowHeight(const Row& row, int width, const QFont& font) {
    if (row.kind == Row::Kind::heading)
        return kRecordsHeadingHeight;
    // Must equal the text width in paint(). In a row 300 wide with a 60 wide amount this is 300 -
    // 24 - 76 = 200, where 76 includes the gap of 16.
    const int textWidth = width - 2 * kRecordsRowPadX - recordsTrailingWidth(row, font);
    const QFont title = cardTitleFont(font);
    const QFont subtitle = recordsSubtitleFont(font);
    int height = 2 * kRecordsRowPadY;
    height += recordsLineCount(row.title, title, textWidth, 2) * QFontMetrics(title).lineSpacing();
    // The 2 extra pixels are the gap that paint() leaves between title and subtitle.
    if (!row.subtitle.isEmpty())
        height += 2 + recordsLineCount(row.subtitle, subtitle, textWidth, row.subtitleLines) *
                          QFontMetrics(subtitle).lineSpacing();
    return height;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RowModel*>(index.model());
    const Row* row = model ? model->row(index.row()) : nullptr;
    // The delegate's parent is the list. Its viewport width is the one fitHeight() measures with,
    // so the size hints add up to the fixed height.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    const int width = view ? view->viewport()->width() : option.rect.width();
    if (!row)
        return {width, 0};
    return {width, rowHeight(*row, width, option.font)};
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const auto* model = qobject_cast<const RowModel*>(index.model());
    const Row* row = model ? model->row(index.row()) : nullptr;
    if (!row)
        return;
    // The painter is shared with the other rows, so each way out after this point has to restore
    // it.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Qt::LayoutDirection interface = option.direction;
    const QRect box = option.rect;
    if (row->kind == Row::Kind::heading) {
        const QRect text = box.adjusted(kRecordsRowPadX, 8, -kRecordsRowPadX, -2);
        painter->setPen(QColor(0x53, 0x63, 0x5C));
        recordsDrawLines(painter, text, row->title.toUpper(), recordsHeadingFont(option.font), 1, interface);
        painter->restore();
        return;
    }
    if (recordsChoosable(*row)) {
        const bool hover = option.state & QStyle::State_MouseOver;
        // The outline shows only while the window is active as well as the row focused.
        const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active);
        QPainterPath shape;
        // The pen is 2 wide and reaches 1 pixel outside the path, so an inset of 1.5 keeps the
        // outline within the row.
        shape.addRoundedRect(QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
        if (hover)
            painter->fillPath(shape, QColor(0xEE, 0xF4, 0xF1));
        if (focused) {
            painter->setPen(QPen(QColor(0x12, 0x61, 0x53), 2.0));
            painter->drawPath(shape);
        }
    }
    const QRect inner = box.adjusted(kRecordsRowPadX, kRecordsRowPadY, -kRecordsRowPadX, -kRecordsRowPadY);
    const int trailing = recordsTrailingWidth(*row, option.font);
    QRect texts = inner;
    // Room for the trailing text is taken from the end of the reading direction: the left side in
    // a right-to-left interface, the right side otherwise.
    if (interface == Qt::RightToLeft)
        texts.setLeft(inner.left() + trailing);
    else
        texts.setRight(inner.right() - trailing);

    const QFont title = cardTitleFont(option.font);
    const QFont subtitle = recordsSubtitleFont(option.font);
    // The title's real line count, one or two, decides where the subtitle starts.
    const int titleLines = recordsLineCount(row->title, title, texts.width(), 2);
    const int titleHeight = titleLines * QFontMetrics(title).lineSpacing();
    painter->setPen(QColor(0x1A, 0x24, 0x20));
    recordsDrawLines(painter, QRect(texts.left(), texts.top(), texts.width(), titleHeight), row->title, title,
                     2, interface);
    if (!row->subtitle.isEmpty()) {
        const QRect sub(texts.left(), texts.top() + titleHeight + 2, texts.width(),
                        texts.height() - titleHeight - 2);
        painter->setPen(QColor(0x53, 0x63, 0x5C));
        recordsDrawLines(painter, sub, row->subtitle, subtitle, row->subtitleLines, interface);
    }
    if (!row->trailing.isEmpty()) {
        // Amounts and numbers read left to right in every language, at the
        // row's end, level with the title's first line.
        QTextOption amount(interface == Qt::RightToLeft ? Qt::AlignLeft | Qt::AlignTop
                                                        : Qt::AlignRight | Qt::AlignTop);
        // With a left-to-right text direction Qt does not mirror AlignLeft and AlignRight, so the
        // side chosen above is the physical one.
        amount.setTextDirection(Qt::LeftToRight);
        amount.setWrapMode(QTextOption::NoWrap);
        painter->setFont(title);
        painter->setPen(QColor(0x14, 0x3F, 0x34));
        painter->drawText(QRectF(inner), row->trailing, amount);
    }
    painter->restore();
}

// ---- view ----------------------------------------------------------------------------

RowList::RowList(QWidget* parent) : QListView(parent), model_(new RowModel(this)) {
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    // The fixed height already fits the rows, so scroll bars would only take width away from them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // Stays out of the tab order until setRows() brings a row that can be chosen.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractItemView::clicked, this, &RowList::choose);
}

void RowList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // Without a current row the index is invalid, row() gives null and nothing is emitted. The
        // key is used up here either way.
        choose(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void RowList::focusInEvent(QFocusEvent* event) {
    // The keyboard lands on the first row that can be chosen.
    if (!currentIndex().isValid())
        for (int i = 0; i < model_->rowCount(); ++i)
            if (recordsChoosable(*model_->row(i))) {
                setCurrentIndex(model_->index(i));
                break;
            }
    QListView::focusInEvent(event);
}

void RowList::setRows(QList<Row> rows) {
    bool choosable = false;
    // Has to look at the rows before they are moved into the model.
    for (const Row& row : rows)
        choosable = choosable || recordsChoosable(row);
    model_->setRows(std::move(rows));
    setFocusPolicy(choosable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(choosable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Forgets the measured width; otherwise fitHeight() would return early at an unchanged width
    // and keep the old rows' height.
    fittedWidth_ = -1;
    fitHeight();
}

void RowList::choose(const QModelIndex& index) {
    const Row* row = model_->row(index.row());
    // The emitted reference points into the model, so a receiver that replaces the rows must copy
    // what it needs first.
    if (row && recordsChoosable(*row))
        Q_EMIT chosen(*row);
}

void RowList::fitHeight() {
    // Falls back to the widget's own width while the viewport has none.
    const int width = viewport()->width() > 0 ? viewport()->width() : this->width();
    // Setting the fixed height below can cause another resize; at the same width that ends here
    // instead of measuring again.
    if (width == fittedWidth_)
        return;
    fittedWidth_ = width;
    int height = 0;
    for (const Row& row : model_->rows())
        height += RowDelegate::rowHeight(row, width, font());
    setFixedHeight(height);
    doItemsLayout();
}

void RowList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Height changes come from fitHeight() itself and do not alter the wrapping, so only a new
    // width counts.
    if (event->size().width() != event->oldSize().width())
        fitHeight();
}

void RowList::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        // Text can wrap differently at the same width now, so the cached width no longer vouches
        // for the height.
        fittedWidth_ = -1;
        fitHeight();
    }
}

} // namespace kwantel::records
