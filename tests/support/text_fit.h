#pragma once
// Whether the texts of a window, a dialog or a page show whole, judged by
// the fonts' metrics (offscreen, without a display): a label narrower or
// lower than its text, or with a word wider than its lines; a button
// narrower or lower than its text; a text cut with "…" by the toolkit (the
// current choice of a box, a cell or heading of a list or table drawn by
// the toolkit's own delegate) or by the program where it names the whole
// text as the tool tip or the accessible name.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QItemDelegate>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QWidget>

#include <algorithm>

namespace testing {

namespace textfit {

inline QString nameOf(const QWidget* w) {
    QString n =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        n += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    else if (auto* l = qobject_cast<const QLabel*>(w))
        n += QStringLiteral(" \"") + l->text().left(40) + QLatin1Char('"');
    else if (auto* c = qobject_cast<const QComboBox*>(w))
        n += QStringLiteral(" \"") + c->currentText().left(40) + QLatin1Char('"');
    return n;
}

// Whether `shown` is `full` cut with "…": the program names the whole text
// (as the tool tip or the accessible name) where it cuts one to its room.
inline bool cutFrom(const QString& shown, const QString& full) {
    static const QChar ellipsis(0x2026);
    if (!shown.endsWith(ellipsis) || full.size() <= shown.size() - 1 || full == shown)
        return false;
    return full.startsWith(shown.chopped(1).trimmed());
}

// How wide the widest word of a label is: what its lines cannot wrap.
inline int widestWord(const QLabel* label) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    int widest = 0;
    for (const QString& word : label->text().split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
    return widest;
}

inline bool plainText(const QLabel* label) {
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

inline void judgeLabel(const QLabel* label, const QString& name, QStringList& cut) {
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const QRect room = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    if (label->wordWrap()) {
        const int needs = label->heightForWidth(label->width());
        if (needs > label->height() + 1)
            cut << QStringLiteral("text needs %1 px high, has %2: %3")
                       .arg(needs)
                       .arg(label->height())
                       .arg(name);
        if (plainText(label) && widestWord(label) > room.width() + 1)
            cut << QStringLiteral("a word needs %1 px wide, has %2: %3")
                       .arg(widestWord(label))
                       .arg(room.width())
                       .arg(name);
    } else {
        const QSize needs = label->sizeHint();
        if (needs.width() > label->width() + 1)
            cut << QStringLiteral("text needs %1 px wide, has %2: %3")
                       .arg(needs.width())
                       .arg(label->width())
                       .arg(name);
        if (needs.height() > label->height() + 1)
            cut << QStringLiteral("text needs %1 px high, has %2: %3")
                       .arg(needs.height())
                       .arg(label->height())
                       .arg(name);
    }
    if (cutFrom(label->text(), label->toolTip()) || cutFrom(label->text(), label->accessibleName()))
        cut << QStringLiteral("text cut with \"…\": %1").arg(name);
}

inline void judgeButton(const QAbstractButton* button, const QString& name, QStringList& cut) {
    if (button->text().isEmpty())
        return;
    const QSize needs = button->sizeHint();
    if (needs.width() > button->width() + 1)
        cut << QStringLiteral("button text needs %1 px wide, has %2: %3")
                   .arg(needs.width())
                   .arg(button->width())
                   .arg(name);
    if (button->fontMetrics().height() > button->contentsRect().height())
        cut << QStringLiteral("button text needs %1 px high, has %2: %3")
                   .arg(button->fontMetrics().height())
                   .arg(button->contentsRect().height())
                   .arg(name);
    if (cutFrom(button->text(), button->toolTip()) || cutFrom(button->text(), button->accessibleName()))
        cut << QStringLiteral("text cut with \"…\": %1").arg(name);
}

// The box draws its current text cut with "…" in its field when the text
// is wider; a choice the program cut names the whole text as its tool tip.
inline void judgeComboBox(const QComboBox* box, const QString& name, QStringList& cut) {
    const QString text = box->currentText();
    if (text.isEmpty() || box->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.currentText = text;
    option.iconSize = box->iconSize();
    if (box->currentIndex() >= 0)
        option.currentIcon = box->itemIcon(box->currentIndex());
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    int needs = box->fontMetrics().horizontalAdvance(text);
    if (!option.currentIcon.isNull())
        needs += option.iconSize.width() + 4;
    if (needs > field.width() + 1)
        cut << QStringLiteral("choice needs %1 px wide, has %2: %3").arg(needs).arg(field.width()).arg(name);
    if (box->currentIndex() >= 0 &&
        cutFrom(text, box->itemData(box->currentIndex(), Qt::ToolTipRole).toString()))
        cut << QStringLiteral("choice cut with \"…\": %1").arg(name);
}

// The rows in view of a list or table drawn by the toolkit's own delegate,
// which cuts a text with "…" where its cell is narrower; and the headings.
inline void judgeItemView(const QAbstractItemView* view, const QString& name, QStringList& cut) {
    const QAbstractItemModel* model = view->model();
    if (!model || view->textElideMode() == Qt::ElideNone)
        return;
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view->visualRect(index);
            if (!cell.intersects(shown) || index.data(Qt::DisplayRole).toString().isEmpty())
                continue;
            QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
            const bool ownDelegate =
                delegate && (delegate->metaObject() == &QStyledItemDelegate::staticMetaObject ||
                             delegate->metaObject() == &QItemDelegate::staticMetaObject);
            if (!ownDelegate)
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view->viewport());
            option.font = view->font();
            option.fontMetrics = view->fontMetrics();
            option.rect = cell;
            option.textElideMode = view->textElideMode();
            option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
            const int needs = delegate->sizeHint(option, index).width();
            if (needs > cell.width() + 1)
                cut << QStringLiteral("cell needs %1 px wide, has %2: %3 row %4 column %5 \"%6\"")
                           .arg(needs)
                           .arg(cell.width())
                           .arg(name)
                           .arg(row)
                           .arg(column)
                           .arg(index.data(Qt::DisplayRole).toString().left(40));
        }
    }
}

inline void judgeHeader(const QHeaderView* header, const QString& name, QStringList& cut) {
    const QAbstractItemModel* model = header->model();
    if (!model)
        return;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.orientation = header->orientation();
        option.text = text;
        const QVariant font = model->headerData(section, header->orientation(), Qt::FontRole);
        option.fontMetrics =
            QFontMetrics(font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : header->font());
        if (header->isSortIndicatorShown())
            option.sortIndicator = QStyleOptionHeader::SortDown;
        const int needs =
            header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
        const int has =
            header->orientation() == Qt::Horizontal ? header->sectionSize(section) : header->width();
        if (needs > has + 1)
            cut << QStringLiteral("heading needs %1 px wide, has %2: %3 \"%4\"")
                       .arg(needs)
                       .arg(has)
                       .arg(name, text);
    }
}

} // namespace textfit

// Each text of the controls inside `root` (shown in it) that does not show
// whole: one line each, naming the control.
inline QStringList textFaults(QWidget* root) {
    QStringList faults;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow() || w->width() <= 0)
            continue;
        const QString name = textfit::nameOf(w);
        if (auto* label = qobject_cast<QLabel*>(w))
            textfit::judgeLabel(label, name, faults);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            textfit::judgeButton(button, name, faults);
        else if (auto* box = qobject_cast<QComboBox*>(w))
            textfit::judgeComboBox(box, name, faults);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            textfit::judgeHeader(header, name, faults);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            textfit::judgeItemView(view, name, faults);
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace testing
