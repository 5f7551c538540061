/*
 * Draws the books' figures that do not fit a flat table: chips to pick a filter, a card with one
 * amount, a statement in sections, a journal of entries that open, and a VAT return. Data comes in
 * through a setter, is turned into text by the desktop_books formatters, and amounts are mostly
 * wrapped by isolateLtr so they read left to right in Arabic. The statement builds new widgets on
 * each call, while the VAT return makes its labels once and later changes only their text. The
 * journal has no widget per row: its model packs four strings into one cell, and its delegate
 * unpacks and places them, so the order of those strings must match on both sides.
 */
#include "books/book_widgets.h"

#include "books/desktop_books.h"
#include "core/bidi.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel {

namespace {

// The role is a property for the style sheet to select on, and an empty role leaves it unset. It
// is set before the label is first shown, so no repolish is needed here, unlike in setTone. The
// parent owns the label.
QLabel* plain(QWidget* parent, const QString& role = {}) {
    auto* l = new TextLabel(parent);
    if (!role.isEmpty())
        l->setProperty("role", role);
    return l;
}

// An amount label: left to right in every language, at the end of its row.
QLabel* amountLabel(QWidget* parent, const QString& role) {
    auto* l = plain(parent, role);
    // AlignTrailing follows the layout direction: the right edge in Dutch and English, the left
    // edge in Arabic.
    l->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return l;
}

// Qt does not apply style sheet rules again when a property changes on a widget already styled, so
// without the repolish the amount would keep its earlier colour.
void setTone(QWidget* w, bool negative) {
    w->setProperty("tone", negative ? "red" : "ink");
    CardButton::repolish(w);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("role", "divider");
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// ---- chips

FilterChips::FilterChips(QList<QPair<QString, std::function<QString()>>> choices, QString selected,
                         std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent), selected_(std::move(selected)), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("bookFilters"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // With an exclusive group a click on the chip that is already checked leaves it checked, so a
    // choice cannot be clicked away.
    group_->setExclusive(true);
    for (const auto& [key, label] : choices) {
        auto* chip = new QPushButton(this);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setProperty("role", "filterChip");
        chip->setProperty("key", key);
        chip->setCheckable(true);
        chip->setChecked(key == selected_);
        chip->setCursor(Qt::PointingHandCursor);
        group_->addButton(chip);
        row->addWidget(chip);
        // The label is a function and not a string, so that the chip's text can be made again in
        // another language; the key stays the same and is what the code compares.
        l10n::live(chip, [chip, label = label] { chip->setText(label()); });
        // select runs first, so selected_ already holds the new key when the callback is called.
        // The callback is called without a check, so it must hold a function. A click on the chip
        // already chosen calls it again.
        connect(chip, &QPushButton::clicked, this, [this, key = key, onSelected] {
            select(key);
            onSelected(key);
        });
    }
}

// Moves the mark without calling onSelected, because setChecked does not emit clicked; a caller
// can therefore set the filter from code without starting a reload. The exclusive group refuses to
// uncheck its checked chip, so the old one goes off at the moment the new one is checked.
void FilterChips::select(const QString& key) {
    selected_ = key;
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(b->property("key").toString() == key);
}

// ---- figure card

StatCard::StatCard(QWidget* parent)
    : QFrame(parent), label_(plain(this, "small")), amount_(plain(this, "statAmount")) {
    setProperty("role", "statCard");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    column->addWidget(label_);
    column->addWidget(amount_);
    alignLeading(amount_);
}

// An unreadable amount shows a text in place of a number and keeps the normal tone, since its sign
// means nothing; the flag is tested before the comparison for that reason. Zero is not negative,
// so it also stays in the normal tone.
void StatCard::set(const QString& label, Amount cents) {
    label_->setText(label);
    amount_->setText(cents.unreadable ? desktop_books::unreadableText()
                                      : main::isolateLtr(desktop_books::money(cents)));
    setTone(amount_, !cents.unreadable && cents < 0);
}

// Gives the label's text exactly as set, including whatever isolateLtr put around the amount, so
// it is not a bare number to parse.
QString StatCard::amountText() const {
    return amount_->text();
}

// ---- statement

StatementView::StatementView(QWidget* parent) : QWidget(parent), outer_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("statement"));
    outer_->setContentsMargins(0, 0, 0, 0);
}

void StatementView::setStatement(const Statement& statement) {
    // A fresh area each time: the previous one is hidden at once and deleted
    // once control is back in the event loop.
    if (area_) {
        // Hiding comes first because deleteLater leaves the old area in the layout for a while,
        // and a hidden widget takes no room there. Without it both statements could be seen one
        // above the other.
        area_->hide();
        area_->deleteLater();
    }
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("statementArea"));
    outer_->addWidget(area_);
    auto* content = new QVBoxLayout(area_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(6);
    QWidget* const self = area_;
    for (const StatementSection& section : statement.sections) {
        auto* title = plain(self, "heading");
        title->setText(section.title);
        content->addWidget(title);
        // Each section has a grid of its own, so columns do not line up across sections by
        // themselves. The minimum of 56 for the code column makes the names start at the same
        // place in sections whose codes fit within it.
        auto* rows = new QWidget(self);
        auto* grid = new QGridLayout(rows);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setColumnMinimumWidth(0, 56);
        grid->setColumnStretch(1, 1);
        int r = 0;
        for (const StatementLine& line : section.lines) {
            // r is both the grid row and the number of lines shown, and it is used after the loop
            // to count the ones left out. The limit bounds the number of widgets a long section
            // creates.
            if (r == kMaxStatementLines)
                break;
            // The account's code and name from the service: one line each,
            // cut with "…" where the row has no more room for them (a code
            // past a few words' width is cut there, the name takes the rest).
            auto* code = new LineLabel(rows, QStringLiteral("muted"), QStringLiteral("lineCode"));
            code->setMaximumWidth(kStatementCodeMostWidth);
            code->setText(line.code);
            auto* name = new LineLabel(rows, {}, QStringLiteral("lineName"));
            name->setText(line.name);
            auto* amount = amountLabel(rows, "statementAmount");
            amount->setObjectName(QStringLiteral("lineAmount"));
            amount->setText(line.amount.unreadable ? desktop_books::unreadableText()
                                                   : main::isolateLtr(desktop_books::money(line.amount)));
            grid->addWidget(code, r, 0);
            grid->addWidget(name, r, 1);
            grid->addWidget(amount, r, 2);
            ++r;
        }
        content->addWidget(rows);
        // A section with three lines more than kMaxStatementLines gives 3 here and gets a note;
        // one at or under the limit gives 0 and gets none. The Arabic forms for one and two spell
        // the number out in words, so they have no %1.
        if (const qsizetype more = qsizetype(section.lines.size()) - r; more > 0) {
            auto* rest = plain(self, "muted");
            rest->setObjectName(QStringLiteral("statementMoreLines"));
            rest->setWordWrap(true);
            rest->setText(l10n::plural(
                more, main::isolateLtr(QString::number(more)),
                {"En nog %1 regel, die het totaal meetelt.", "En nog %1 regels, die het totaal meetelt."},
                {"And %1 more line, which the total counts.", "And %1 more lines, which the total counts."},
                {"وسطر آخر يحسبه الإجمالي.", "وسطران آخران يحسبهما الإجمالي.",
                 "و%1 أسطر أخرى يحسبها الإجمالي.", "و%1 سطراً آخر يحسبها الإجمالي.",
                 "و%1 سطر آخر يحسبها الإجمالي."}));
            content->addWidget(rest);
        }
        content->addWidget(divider(self));
        auto* totalRow = new QWidget(self);
        auto* totalLayout = new QHBoxLayout(totalRow);
        totalLayout->setContentsMargins(0, 0, 0, 0);
        auto* totalName = plain(totalRow, "strong");
        totalName->setText(l10n::tr("Totaal ", "Total ", "إجمالي ") + section.title);
        auto* totalAmount = amountLabel(totalRow, "strong");
        totalAmount->setObjectName(QStringLiteral("sectionTotal"));
        // The total comes from the statement itself and is not added up from the labels above, so
        // it stays complete when lines are left out.
        totalAmount->setText(main::isolateLtr(desktop_books::money(section.total)));
        totalLayout->addWidget(totalName, 1);
        totalLayout->addWidget(totalAmount);
        content->addWidget(totalRow);
        content->addSpacing(14);
    }
    for (const StatementTotal& total : statement.totals) {
        auto* box = new QFrame(self);
        box->setProperty("role", "statementTotal");
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 16, 12);
        auto* label = plain(box, "strong");
        label->setText(total.label);
        auto* amount = amountLabel(box, "statAmount");
        amount->setObjectName(QStringLiteral("statementTotal"));
        amount->setText(main::isolateLtr(desktop_books::money(total.amount)));
        setTone(amount, total.amount < 0);
        row->addWidget(label, 1);
        row->addWidget(amount);
        content->addWidget(box);
    }
    if (statement.unreadable) {
        auto* note = plain(self, "muted");
        note->setObjectName(QStringLiteral("statementUnreadable"));
        note->setWordWrap(true);
        note->setText(desktop_books::unreadableNote());
        content->addWidget(note);
    }
    // Takes up the spare height, so a short statement stays at the top and its rows are not spread
    // over the window.
    content->addStretch(1);
    // Shown in this frame (a layout shows a new widget only with a later
    // event), so that a language switch never paints an empty card.
    area_->show();
}

// ---- journal

namespace {
// Internal ids: 0 for an entry's row, entry + 1 for a line of that entry.
constexpr quintptr kEntryRow = 0;
} // namespace

// The reset tells the view to drop its indexes, which hold row numbers of the old entries. The
// view forgets which entries were open too, so the new ones start closed.
void JournalModel::setEntries(std::vector<JournalEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

QModelIndex JournalModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return std::size_t(row) < entries_.size() ? createIndex(row, 0, kEntryRow) : QModelIndex();
    // A line has no children, so an index below one is refused; this keeps the tree at two levels.
    if (parent.internalId() != kEntryRow)
        return {};
    const auto& entry = entries_[std::size_t(parent.row())];
    // The line's id holds its entry's row plus one. The third line of the fifth entry gets row 2
    // and id 5. Without the plus one, lines of the first entry would get id 0 and be taken for
    // entries.
    return std::size_t(row) < entry.lines.size() ? createIndex(row, 0, quintptr(parent.row()) + 1)
                                                 : QModelIndex();
}

// Finds the parent from the id alone: a line with id 5 belongs to the entry at row 4. The index
// made here must equal the one index() makes for that entry, with column 0 and id kEntryRow, or
// the view would treat them as different items.
QModelIndex JournalModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kEntryRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kEntryRow);
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(entries_.size());
    if (parent.internalId() != kEntryRow)
        return 0;
    return int(entries_[std::size_t(parent.row())].lines.size());
}

int JournalModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Takes a valid index, of an entry or of one of its lines. An invalid one has row -1 and would
// give -1, which data() avoids by testing the index before it uses the result as a position.
int JournalModel::entryOf(const QModelIndex& index) {
    return index.internalId() == kEntryRow ? index.row() : int(index.internalId() - 1);
}

// Returns -1 for an entry's own row, which is how the model, the delegate and the click handler
// tell entries from lines.
int JournalModel::lineOf(const QModelIndex& index) {
    return index.internalId() == kEntryRow ? -1 : index.row();
}

// A cell holds a list of four strings, not one text: date, source, memo and total for an entry;
// code, name, debit and credit for a line. JournalDelegate reads them by position, so a change of
// order or number has to be made in both places.
QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const JournalEntry& e = entries_[std::size_t(entryOf(index))];
    const int line = lineOf(index);
    if (line < 0)
        return QStringList{e.date, desktop_books::source(e.source), e.memo, desktop_books::money(e.total)};
    const JournalLine& l = e.lines[std::size_t(line)];
    return QStringList{l.code, l.name, desktop_books::money(l.debit, true),
                       desktop_books::money(l.credit, true)};
}

namespace {

// Places the four texts of a row by hand, since the model has one column. Positions are measured
// from the leading edge and mirrored in box(), so the same numbers serve both directions.
class JournalDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The first line of an entry carries the headings of its columns.
    static constexpr int kJournalHeadingHeight = 20;
    // Below this width a row leaves its source out.
    static constexpr int kJournalNarrowWidth = 560;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = JournalModel::lineOf(index);
        return {option.rect.width(), line < 0 ? 40 : line == 0 ? 28 + kJournalHeadingHeight : 28};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        const QStringList texts = index.data().toStringList();
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect r = option.rect;
        // Lays a box out from the leading edge: x is measured from the start.
        auto box = [&](int start, int width) {
            // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row from
            // 0 to 799, a box of 12 starting at 12 covers 776 to 787, which leaves 12 free at the
            // right edge.
            return rtl ? QRect(r.right() - start - width + 1, r.top(), width, r.height())
                       : QRect(r.left() + start, r.top(), width, r.height());
        };
        // Each text in its own direction ("Betaling Van Dijk B.V." ends in
        // its full stop in Arabic too), amounts left to right at the end.
        auto draw = [&](const QRect& b, const QString& text, const QFont& font, QRgb color, bool amount) {
            p->setFont(font);
            p->setPen(QColor::fromRgba(color));
            bidi::drawCell(p, b, text, option.direction, amount);
        };
        QFont base = option.font;
        QFont semi = base;
        semi.setWeight(QFont::DemiBold);
        QFont bold = base;
        bold.setWeight(QFont::Bold);
        QFont small = base;
        small.setPointSizeF(base.pointSizeF() * 0.85);
        const int width = r.width();
        // On a narrow window the source is left out and the memo (and the
        // lines under it) move up to the date.
        const bool narrow = width < kJournalNarrowWidth;
        const int memo = narrow ? 128 : 244;
        if (JournalModel::lineOf(index) < 0 && texts.size() == 4) {
            p->setPen(QColor(0xE3, 0xEB, 0xE7));
            p->drawLine(r.topLeft(), r.topRight());
            // The cast holds only while the view shows JournalModel directly; with a proxy in
            // between it would read the wrong object. index.row() is the entry's position because
            // this branch handles entry rows only.
            const auto* model = static_cast<const JournalModel*>(index.model());
            const bool reversed = model->entries()[std::size_t(index.row())].reversed;
            // The arrow that opens the entry: to the end of the line while
            // closed, down while open.
            const bool open = option.state & QStyle::State_Open;
            const QRect arrowBox = box(12, 12);
            const QPointF c = QRectF(arrowBox).center();
            QPainterPath arrow;
            if (open) {
                arrow.moveTo(c + QPointF(-4, -2));
                arrow.lineTo(c + QPointF(0, 2));
                arrow.lineTo(c + QPointF(4, -2));
            } else {
                // Mirrors the closed arrow: with d = -1 its tip lies at x = -2 from the centre and
                // points left, towards the end of a line in Arabic.
                const qreal d = rtl ? -1 : 1;
                arrow.moveTo(c + QPointF(-2 * d, -4));
                arrow.lineTo(c + QPointF(2 * d, 0));
                arrow.lineTo(c + QPointF(-2 * d, 4));
            }
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(QColor::fromRgba(0xFF5C766E), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p->setBrush(Qt::NoBrush);
            p->drawPath(arrow);
            draw(box(32, 92), texts[0], semi, 0xFF143F34, false);
            if (!narrow)
                draw(box(128, 108), texts[1], base, 0xFF5C766E, false);
            const int totalWidth = 130;
            const int markWidth = reversed ? 90 : 0;
            // The memo gets what the fixed boxes leave. At a width of 800 with a reversed entry it
            // is 800 - 244 - 130 - 90 - 40 = 296, so it runs from 244 to 540; the mark starts at
            // 548 and the total at 646, each 8 after the box before it. The minimum of 40 keeps
            // the width positive in a very narrow row.
            draw(box(memo, std::max(40, width - memo - totalWidth - markWidth - 40)), texts[2], base,
                 0xFF143F34, false);
            if (reversed)
                draw(box(width - totalWidth - markWidth - 32, markWidth),
                     l10n::tr("Teruggedraaid", "Reversed", "معكوسة"), small, 0xFFB3261E, false);
            draw(box(width - totalWidth - 24, totalWidth), texts[3], bold, 0xFF143F34, true);
        } else if (texts.size() == 4) {
            // Lines start under the memo and stop 56 short of the end; on a
            // narrow window they start under the date, with narrower amounts.
            const int right = width - (narrow ? 16 : 56);
            const int amount = narrow ? 84 : 110;
            const int start = narrow ? 32 : memo;
            // Leaves 8 between name and debit and 8 between debit and credit. At a width of 800,
            // right is 744 and the name gets 744 - 244 - 66 - 220 - 16 = 198: it ends at 508,
            // debit starts at 516 and credit at 634. The headings and amounts below repeat these
            // offsets and must change along with them.
            const int nameWidth = std::max(40, right - start - 66 - 2 * amount - 16);
            if (JournalModel::lineOf(index) == 0) {
                // The headings of the entry's columns, above its first line.
                const QRect all = r;
                const QRect strip(all.left(), all.top(), all.width(), kJournalHeadingHeight);
                auto heading = [&](int start, int w, const QString& text, bool amountColumn) {
                    QRect b = box(start, w);
                    // setTop keeps the bottom edge of the tall row, so the height is set after it;
                    // the heading then fills the lower 16 of the strip's 20.
                    b.setTop(strip.top() + 4);
                    b.setHeight(strip.height() - 4);
                    draw(b, text, small, 0xFF5C766E, amountColumn);
                };
                heading(start, 60 + 6 + nameWidth, l10n::tr("Rekening", "Account", "الحساب"), false);
                heading(right - 2 * amount - 8, amount, l10n::tr("Debet", "Debit", "مدين"), true);
                heading(right - amount, amount, l10n::tr("Credit", "Credit", "دائن"), true);
            }
            const int top = JournalModel::lineOf(index) == 0 ? kJournalHeadingHeight : 0;
            // Only the top edge moves, so the first line's text gets the lower 28 of its 48 and is
            // centred like the other lines.
            auto lineBox = [&](int start, int w) { return box(start, w).adjusted(0, top, 0, 0); };
            draw(lineBox(start, 60), texts[0], base, 0xFF5C766E, false);
            draw(lineBox(start + 66, nameWidth), texts[1], base, 0xFF143F34, false);
            draw(lineBox(right - 2 * amount - 8, amount), texts[2], base, 0xFF143F34, true);
            draw(lineBox(right - amount, amount), texts[3], base, 0xFF143F34, true);
        }
        p->restore();
    }
};

} // namespace

JournalView::JournalView(QWidget* parent) : QTreeView(parent), model_(new JournalModel(this)) {
    setObjectName(QStringLiteral("journal"));
    setModel(model_);
    setItemDelegate(new JournalDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // The tree's own arrows and indents are off because the delegate draws the arrow and works out
    // positions from the full row width.
    setIndentation(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Opening is left to the clicked handler; the tree's own double-click toggle would come on top
    // of it.
    setExpandsOnDoubleClick(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCursor(Qt::PointingHandCursor);
    // A click (or Enter) on an entry opens or closes it; several may be open.
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // Lines have nothing to open, so a click on one is ignored.
        if (JournalModel::lineOf(index) < 0)
            setExpanded(index, !isExpanded(index));
    });
}

// ---- VAT return

VatReturnView::VatReturnView(QWidget* parent)
    : QFrame(parent), period_(plain(this, "strong")), due_(plain(this, "muted")), chip_(plain(this, "chip")),
      grid_(new QGridLayout) {
    setObjectName(QStringLiteral("vatReturn"));
    setProperty("role", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    period_->setObjectName(QStringLiteral("vatPeriod"));
    due_->setObjectName(QStringLiteral("vatDue"));
    chip_->setObjectName(QStringLiteral("vatStatus"));
    // The period over its due date, the status at the end: narrow enough
    // for a phone-sized window.
    auto* heading = new QHBoxLayout;
    auto* dates = new QVBoxLayout;
    dates->setSpacing(2);
    dates->addWidget(period_);
    dates->addWidget(due_);
    heading->addLayout(dates);
    heading->addStretch(1);
    heading->addWidget(chip_, 0, Qt::AlignTop);
    column->addLayout(heading);

    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(8);
    grid_->setColumnMinimumWidth(0, 32);
    grid_->setColumnStretch(1, 1);
    grid_->setColumnMinimumWidth(2, 84);
    grid_->setColumnMinimumWidth(3, 84);
    auto* baseHead = amountLabel(this, "columnHead");
    auto* vatHead = amountLabel(this, "columnHead");
    grid_->addWidget(baseHead, 0, 2);
    grid_->addWidget(vatHead, 0, 3);
    grid_->addWidget(divider(this), 1, 0, 1, 4);
    int r = 2;
    for (const VatBoxLabel& box : vatBoxTable()) {
        // Boxes whose code starts with 5 get their name and VAT amount in strong type; their base
        // stays plain.
        const bool total = box.code[0] == '5';
        QList<QLabel*> row = {plain(this, "strong"), plain(this, total ? "strong" : QString()),
                              amountLabel(this, QString()), amountLabel(this, total ? "strong" : QString())};
        // This label's text is also the key by which setReturn, rowTexts and the language callback
        // find the box, so it must stay the bare code, without translation or direction marks.
        row[0]->setText(QString::fromLatin1(box.code));
        // A box's name wraps on a narrow window, its amounts stay whole.
        row[1]->setWordWrap(true);
        row[2]->setObjectName(QStringLiteral("vatBase_") + QLatin1String(box.code));
        row[3]->setObjectName(QStringLiteral("vatAmount_") + QLatin1String(box.code));
        for (int c = 0; c < row.size(); ++c)
            grid_->addWidget(row[c], r, c);
        rows_.append(row);
        ++r;
    }
    column->addLayout(grid_);
    column->addStretch(1);
    // Renews only the headings and box names. The period, due date, status and amounts are written
    // by setReturn, so they change language when that is called again.
    l10n::live(this, [this, baseHead, vatHead] {
        baseHead->setText(l10n::tr("Grondslag", "Base", "الأساس"));
        vatHead->setText(l10n::tr("Btw", "VAT", "الضريبة"));
        for (int i = 0; i < rows_.size(); ++i)
            rows_[i][1]->setText(vatBoxLabel(rows_[i][0]->text()));
    });
}

void VatReturnView::setReturn(const VatReturn& vat) {
    period_->setText(main::isolateLtr(vat.start + QStringLiteral(" – ") + vat.end));
    // Without a deadline the label is hidden as well as emptied, so no blank line is left under
    // the period.
    due_->setVisible(vat.deadline.has_value());
    due_->setText(vat.deadline
                      ? l10n::tr("Uiterlijk ", "Due ", "الاستحقاق ") + main::isolateLtr(*vat.deadline)
                      : QString());
    chip_->setText(vat.filed() ? l10n::tr("Ingediend", "Filed", "مُقدَّم")
                               : l10n::tr("Concept", "Draft", "مسودة"));
    for (const auto& row : rows_) {
        const VatBox box = vat.box(row[0]->text());
        // The base is filled in only for a box with isObject set; otherwise the cell is cleared,
        // which also removes the base of a return shown before. The VAT amount is written in both
        // cases.
        row[2]->setText(box.isObject ? main::isolateLtr(desktop_books::vatEuros(box.base)) : QString());
        row[3]->setText(main::isolateLtr(desktop_books::vatEuros(box.vat)));
    }
}

// Returns code, name, base and VAT as the labels show them, with anything isolateLtr added to the
// amounts. An unknown code gives an empty list, so callers should test for that before reading a
// position.
QStringList VatReturnView::rowTexts(const QString& code) const {
    for (const auto& row : rows_)
        if (row[0]->text() == code)
            return {row[0]->text(), row[1]->text(), row[2]->text(), row[3]->text()};
    return {};
}

} // namespace kwantel
