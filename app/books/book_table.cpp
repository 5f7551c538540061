/*
 * Shows a book's rows in a table that can be searched, sorted, tapped and exported, with an
 * optional totals row beneath. Rows go into model_, and proxy_ puts them in shown order; the
 * count, the totals, the unreadable note and the CSV are all made from that order rather than from
 * the full book. The totals row is a second one-row view with its own model, kept in step by
 * copying column widths and the sideways scroll position. After a change of rows, refreshShown()
 * must run before layOutColumns(), because the widths are measured from the finished totals.
 */
#include "books/book_table.h"

#include "books/desktop_books.h"
#include "core/action.h"
#include "core/bidi.h"
#include "core/errors.h"
#include "core/focus_header.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/navigation.h"
#include "core/safe_save.h"
#include "core/widgets.h"
#include "platform/platform.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace kwantel {

namespace {

constexpr int kRowHeight = 34;
// The wait after the last keystroke before the rows are searched, so fast typing causes one search
// instead of one per letter.
constexpr int kSearchPauseMs = 150;
// The search field's width when the tools fit on one line.
constexpr int kSearchWidth = 280;
const QColor kRowLine(0xE3, 0xEB, 0xE7);
const QColor kTint(0xF4, 0xF8, 0xF6);
const QColor kHeaderTint(0xEE, 0xF4, 0xF1);

// Shared by the table and its totals row, so both draw and scroll alike; the constructor then
// changes what only the main table needs.
void setUpView(QTableView* view, QAbstractItemDelegate* delegate) {
    view->setItemDelegate(delegate);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setFrameShape(QFrame::NoFrame);
    // Nothing is ever selected, but the view still has a current cell, which is what the arrows
    // move and Enter opens.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrows walk its rows.
    view->setTabKeyNavigation(false);
    // Off for both views; the constructor turns it on again for the main table, whose bar then
    // moves the totals too.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll values count pixels in both views. Counted by column, the value passed from the table
    // to the totals would not line them up at partly scrolled columns.
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    // Every row the same height: the view never measures rows.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setMinimumSectionSize(24);
}

} // namespace

// Draws a whole cell itself: tint, row line, text, then the focus frame on top. The painter is
// shared between cells, so its state is saved first and restored at the end, or the font and pen
// would leak into the next cell.
void BookCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    if (option.features & QStyleOptionViewItem::Alternate)
        painter->fillRect(r, kTint);
    painter->setPen(kRowLine);
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const bool numeric = index.data(NumericRole).toBool();
    QFont font = option.font;
    // A dynamic property on the delegate, set in BookTable's constructor for the totals row, so
    // one class serves both views.
    if (property("bold").toBool())
        font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    // The text stays 10 pixels clear of the cell's left and right edges; layOutColumns() allows
    // for this in kPad, so change the two together.
    bidi::drawCell(painter, r.adjusted(10, 0, -10, 0), index.data().toString(), option.direction, numeric);
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard's place in the table.
        painter->setPen(QPen(QColor(0x12, 0x61, 0x53), 2));
        // A pen 2 wide reaches 1 pixel to each side of its line, so moving the frame in by 1 keeps
        // it inside the cell, where neighbouring cells do not paint over it.
        painter->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

BookTable::BookTable(QWidget* parent)
    : QWidget(parent), model_(new BookModel(this)), proxy_(new BookProxy(this)),
      totalsModel_(new BookModel(this)), search_(new QLineEdit(this)), count_(new QLabel(this)),
      export_(new QPushButton(this)), view_(new QTableView(this)), totalsView_(new QTableView(this)),
      empty_(new QLabel(view_->viewport())), unreadable_(new TextLabel(this)), debounce_(new QTimer(this)) {
    setObjectName(QStringLiteral("bookTable"));
    proxy_->setBookModel(model_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The tools' row does not hold the window wide: below the width of one
    // line it puts each part on a line of its own (see fitToolbar).
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("bookTools"));
    tools->setMinimumWidth(1);
    toolbar_ = new QBoxLayout(QBoxLayout::LeftToRight, tools);
    toolbar_->setContentsMargins(0, 0, 0, 0);
    toolbar_->setSpacing(10);
    search_->setObjectName(QStringLiteral("bookSearch"));
    search_->setClearButtonEnabled(true);
    search_->addAction(icons::icon(QStringLiteral("search"), icons::kMuted, 18), QLineEdit::LeadingPosition);
    toolbar_->addWidget(search_);
    filtersSlot_ = new QHBoxLayout;
    filtersSlot_->setContentsMargins(0, 0, 0, 0);
    toolbar_->addLayout(filtersSlot_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    // The stretch pushes the count and the export button to the far end of the line.
    actions->addStretch(1);
    count_->setObjectName(QStringLiteral("bookCount"));
    count_->setProperty("role", "muted");
    actions->addWidget(count_);
    export_->setObjectName(QStringLiteral("bookExport"));
    export_->setProperty("role", "outlined");
    export_->setIcon(icons::icon(QStringLiteral("download"), icons::kBrand, 18));
    export_->setCursor(Qt::PointingHandCursor);
    actions->addWidget(export_);
    toolbar_->addLayout(actions, 1);
    column->addWidget(tools);
    fitToolbar();

    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("bookCard"));
    card->layout()->setContentsMargins(1, 1, 1, 1);
    card->layout()->setSpacing(0);
    view_->setObjectName(QStringLiteral("bookView"));
    view_->setModel(proxy_);
    setUpView(view_, new BookCellDelegate(view_));
    view_->setAlternatingRowColors(true);
    view_->setMouseTracking(true);
    view_->setHorizontalHeader(new FocusHeader(Qt::Horizontal, view_));
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fetched only after setHorizontalHeader(), which replaces the view's earlier header; a
    // pointer taken before would refer to the old one.
    auto* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    // No arrow until a heading is clicked: sortColumn_ decides when it shows, in clickHeader() and
    // setData().
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setTextElideMode(Qt::ElideRight);
    header->setFixedHeight(36);
    // Two filters, because key presses reach the view while size changes of the cell area reach
    // its viewport; eventFilter() tells them apart.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    card->layout()->addWidget(view_, 1);
    // Tab reaches the column headings, then the rows.
    QWidget::setTabOrder(header, view_);

    empty_->setObjectName(QStringLiteral("bookEmpty"));
    empty_->setProperty("role", "muted");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->hide();

    totalsView_->setObjectName(QStringLiteral("bookTotals"));
    totalsView_->setModel(totalsModel_);
    auto* boldDelegate = new BookCellDelegate(totalsView_);
    boldDelegate->setProperty("bold", true);
    setUpView(totalsView_, boldDelegate);
    totalsView_->horizontalHeader()->hide();
    totalsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totalsView_->setFixedHeight(kRowHeight + 2);
    // The keyboard passes over the totals, which have nothing to open or move through.
    totalsView_->setFocusPolicy(Qt::NoFocus);
    totalsView_->hide();
    card->layout()->addWidget(totalsView_);
    column->addWidget(card, 1);
    unreadable_->setObjectName(QStringLiteral("bookUnreadable"));
    unreadable_->setProperty("role", "muted");
    unreadable_->setWordWrap(true);
    unreadable_->hide();
    column->addWidget(unreadable_);

    debounce_->setSingleShot(true);
    debounce_->setInterval(kSearchPauseMs);
    // Each change of the text starts the single-shot timer anew, so applySearch() runs only once
    // typing pauses.
    connect(search_, &QLineEdit::textChanged, debounce_, qOverload<>(&QTimer::start));
    connect(debounce_, &QTimer::timeout, this, &BookTable::applySearch);
    connect(header, &QHeaderView::sectionClicked, this, &BookTable::clickHeader);
    connect(view_, &QAbstractItemView::clicked, this, &BookTable::tap);
    connect(export_, &QPushButton::clicked, this, &BookTable::exportCsv);
    // The totals row follows the table's columns, its sideways scrolling and
    // its scroll bar's room.
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, totalsView_->horizontalScrollBar(),
            &QScrollBar::setValue);
    // Copies each changed column width to the totals row, whatever caused the change.
    connect(header, &QHeaderView::sectionResized, this,
            [this](int i, int, int size) { totalsView_->setColumnWidth(i, size); });

    l10n::live(this, [this] { retext(); });
}

// Chooses between one line and stacked tools by adding up what one line needs: the search field,
// the count, the button, the filters if there are any, and three gaps of 10. With a count of 60, a
// button of 140 and no filters that is 280 + 60 + 140 + 30 = 510, so a width of 509 stacks them
// and 510 does not.
void BookTable::fitToolbar() {
    int oneLine = kSearchWidth + count_->sizeHint().width() + export_->sizeHint().width() + 3 * 10;
    if (filters_)
        oneLine += filters_->sizeHint().width();
    const bool narrow = width() < oneLine;
    toolbar_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (narrow) {
        // Undoes setFixedWidth(), which had set both the minimum and the maximum, so the field can
        // fill its own line.
        search_->setMinimumWidth(0);
        search_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        search_->setFixedWidth(kSearchWidth);
    }
}

void BookTable::resizeEvent(QResizeEvent* event) {
    fitToolbar();
    QWidget::resizeEvent(event);
}

// The only place where the placeholder, the button and the empty note get their words. The count
// and the unreadable note also depend on the language, hence refreshShown(); new words have new
// widths, hence fitToolbar() at the end.
void BookTable::retext() {
    search_->setPlaceholderText(l10n::tr("Zoeken", "Search", "بحث"));
    export_->setText(l10n::tr("Exporteren (CSV)", "Export (CSV)", "تصدير (CSV)"));
    empty_->setText(l10n::tr("Geen gegevens in deze periode.", "No data in this period.",
                             "لا توجد بيانات في هذه الفترة."));
    refreshShown();
    fitToolbar();
}

void BookTable::setBook(QList<Col> columns, std::vector<BookRow> rows) {
    setData(BookData::of(std::move(columns), std::move(rows)));
}

// Replaces the book while keeping the user's sorting where possible. The column count is compared
// before `data` is moved into the model, since it may not be read afterwards. A table sorted on
// column 6 that receives a book of five columns loses its sorting; one sorted on column 2 keeps
// it.
void BookTable::setData(BookData data) {
    // The sorted column stays while the book has it; the proxy sorts the
    // new rows as they come.
    if (sortColumn_ >= data.columnCount() && sortColumn_ >= 0) {
        // With -1 no column counts as sorted, so the next click on any heading starts ascending,
        // whatever ascending_ still holds.
        sortColumn_ = -1;
        proxy_->sort(-1);
        view_->horizontalHeader()->setSortIndicatorShown(false);
    }
    model_->setData(std::move(data));
    if (sortColumn_ >= 0)
        view_->horizontalHeader()->setSortIndicator(sortColumn_,
                                                    ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    refreshShown();
    layOutColumns();
}

// Filling the totals row comes before the layout, since an amount column must be wide enough for
// its total, often its longest text.
void BookTable::setTotals(bool on) {
    totals_ = on;
    totalsView_->setVisible(on);
    refreshShown();
    layOutColumns();
}

// The callback gets a row of the book as it was given, not the row's place on screen (see tap). An
// empty function turns tapping off and brings back the plain arrow cursor.
void BookTable::setOnTap(std::function<void(int)> onTap) {
    onTap_ = std::move(onTap);
    view_->viewport()->setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Takes over the filters' place in the tools and deletes the widget that was there, so pass a
// different widget each time, or null to have none. The deletion is deferred, which lets a
// filter's own signal handler lead here.
void BookTable::setFilters(QWidget* filters) {
    if (filters_)
        filters_->deleteLater();
    filters_ = filters;
    if (filters)
        filtersSlot_->addWidget(filters, 0, Qt::AlignLeading | Qt::AlignVCenter);
    fitToolbar();
}

void BookTable::clickHeader(int column) {
    if (column < 0 || column >= model_->columnCount())
        return;
    // The sorted column flips its direction and another one starts ascending: clicking 2, 2, 4
    // gives 2 ascending, 2 descending, 4 ascending.
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    const Qt::SortOrder order = ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder;
    proxy_->sort(column, order);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSortIndicator(column, order);
    refreshShown();
}

void BookTable::applySearch() {
    // Stops a search still waiting, so a direct call is not followed by a second one for the same
    // text.
    debounce_->stop();
    proxy_->setSearch(search_->text());
    refreshShown();
}

// Brings everything that depends on the shown rows up to date: the count, the empty note, the
// unreadable note and the totals. Call it after any change of rows, search, sorting or language.
void BookTable::refreshShown() {
    const int n = proxy_->rowCount();
    count_->setText(l10n::plural(n, {"%1 rij", "%1 rijen"}, {"%1 rows"},
                                 {"صف واحد", "صفّان", "%1 صفوف", "%1 صفًا", "%1 صف"}));
    empty_->setVisible(n == 0);
    // The note is a child of the viewport and in no layout, so its size has to be set by hand here
    // and in eventFilter().
    empty_->resize(view_->viewport()->size());
    unreadable_->setText(desktop_books::unreadableNote());
    // The book-wide test comes first and spares the walk over the shown rows when nothing is
    // unreadable. A search that hides the unreadable rows hides the note as well.
    unreadable_->setVisible(model_->anyUnreadable() && hasUnreadable(*model_, proxy_->order()));
    if (totals_) {
        const QList<Col>& cols = model_->columns();
        // The totals model gets the same columns as the table and a single row, added up over the
        // shown rows, so a search changes the totals too.
        totalsModel_->setBook(cols, {totalsRow(*model_, proxy_->order())});
        for (int c = 0; c < cols.size(); ++c)
            totalsView_->setColumnWidth(c, view_->columnWidth(c));
    }
}

// Sets the column widths in three steps: measure what each column needs, share out the viewport's
// width, then apply the result to both views. Without columns it returns early, which also keeps
// the shares below from dividing by zero.
void BookTable::layOutColumns() {
    const QList<Col>& cols = model_->columns();
    const int n = int(cols.size());
    if (n == 0)
        return;
    const int width = view_->viewport()->width();
    // What each column needs at least: its heading with room for the sort
    // arrow, an amount column its total, another column the texts of the
    // first rows (a sample, never every row), up to a bound so that long
    // names are cut rather than squeezing the amounts.
    QFont bold = view_->font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics headMetrics(bold);
    const QFontMetrics cellMetrics(view_->font());
    // Covers the 10 pixels the delegate leaves on either side of a text, with 2 to spare.
    constexpr int kPad = 22;
    constexpr int kArrow = 18;
    constexpr int kTextBound = 170;
    constexpr int kSample = 30;
    QList<int> need(n);
    for (int c = 0; c < n; ++c) {
        int w = headMetrics.horizontalAdvance(cols[c].label) + kPad + kArrow;
        if (cols[c].numeric) {
            if (totals_ && totalsModel_->rowCount() > 0)
                w = std::max(w, headMetrics.horizontalAdvance(
                                    bidi::oneLine(totalsModel_->index(0, c).data().toString())) +
                                    kPad);
            // Amounts are sampled as well, but without the bound that texts get, since a cut
            // amount would mislead.
            for (int r = 0; r < std::min(kSample, proxy_->rowCount()); ++r)
                w = std::max(
                    w, cellMetrics.horizontalAdvance(bidi::oneLine(proxy_->index(r, c).data().toString())) +
                           kPad);
        } else {
            int text = 0;
            for (int r = 0; r < std::min(kSample, proxy_->rowCount()); ++r)
                text = std::max(text, cellMetrics.horizontalAdvance(
                                          bidi::oneLine(proxy_->index(r, c).data().toString())) +
                                          kPad);
            // The bound applies to the cell texts with their padding, not to the heading: a
            // heading that needs 190 still gets 190.
            w = std::max(w, std::min(text, kTextBound));
        }
        need[c] = w;
    }
    int needed = 0;
    int flex = 0;
    for (int c = 0; c < n; ++c) {
        needed += need[c];
        // A share counts as at least 1, so a column with a flex of 0 still grows and the sum is
        // never zero.
        flex += std::max(1, cols[c].flex);
    }
    QList<int> widths(n);
    if (needed <= width) {
        // The room left goes to the columns by their share.
        const int extra = width - needed;
        // With 800 to fill, needs of 100, 200 and 300 and shares of 1, 2 and 1, the extra 200
        // makes the widths 150, 300 and 350.
        for (int c = 0; c < n; ++c)
            widths[c] = need[c] + extra * std::max(1, cols[c].flex) / flex;
    } else {
        // Too narrow: amounts and short texts (a date, a code) keep their
        // width, the long texts share the rest and are cut.
        constexpr int kShort = 110;
        // Narrower than this a name says nothing: the table scrolls sideways
        // instead, its totals row with it.
        constexpr int kNarrowText = 96;
        // Text columns are judged by their measured need, so the same column may keep its width in
        // one book and shrink in another.
        const auto keeps = [&](int c) { return cols[c].numeric || need[c] <= kShort; };
        int kept = 0;
        int texts = 0;
        for (int c = 0; c < n; ++c)
            (keeps(c) ? kept : texts) += need[c];
        const int left = std::max(0, width - kept);
        // Say the width is 500, a date needs 100, an amount 160 and two names 170 and 150. 260 is
        // kept and 240 is left for 320 of text, so the names get 127 and 112. At a width of 400
        // only 140 is left; both names stop at 96, and the total of 452 makes the table scroll.
        for (int c = 0; c < n; ++c)
            widths[c] =
                keeps(c) ? need[c] : std::max(kNarrowText, texts ? need[c] * left / texts : kNarrowText);
    }
    int used = 0;
    for (int c = 0; c < n; ++c) {
        // When everything fits, the last column takes what whole-number division left over: 703
        // shared equally over needs of 100, 200 and 300 gives 134 and 234, then 335 instead of
        // 334, so no gap stays at the edge.
        const int w = c + 1 == n && needed <= width ? std::max(24, width - used) : std::max(24, widths[c]);
        view_->setColumnWidth(c, w);
        // Set directly as well, because the header reports only widths that change, and the totals
        // must match even when the table's own width stays the same.
        totalsView_->setColumnWidth(c, w);
        used += w;
    }
}

bool BookTable::eventFilter(QObject* watched, QEvent* event) {
    // Watching the viewport rather than this widget also catches the vertical scroll bar coming or
    // going, which changes the room for columns while the widget keeps its size.
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        layOutColumns();
        empty_->resize(view_->viewport()->size());
    } else if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            view_->currentIndex().isValid()) {
            // Enter does what a click does. The key is consumed even when no tap handler is set,
            // so the view does not act on it too.
            tap(view_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BookTable::tap(const QModelIndex& proxyIndex) {
    if (!onTap_ || !proxyIndex.isValid())
        return;
    // Sorting and searching move rows, so the place on screen is turned back into the row of the
    // book. With three rows sorted in reverse, a tap on the top one reports 2. Callers can then
    // use it as an index into BookGrid::records.
    const int row = proxy_->mapToSource(proxyIndex).row();
    if (row >= 0)
        onTap_(row);
}

void BookTable::exportCsv() {
    // The rows as shown now, whatever changes while the save panel shows.
    const QByteArray bytes = csvBytes(model_->book(), proxy_->order());
    // fileName_ is only the suggested name, without its ending; the user may choose another in the
    // panel.
    const QString name = fileName_ + QStringLiteral(".csv");
    // A failure goes to the snack bar as printed.
    auto save = [bytes, name](Guard) -> Task<> {
        // Waits for the user's choice. From here on only the copied bytes and name are used, so a
        // new period or search in the meantime does not alter the file.
        const std::optional<QString> path =
            co_await platform::registry().filePanels().saveLocation(QString(), name, QStringList());
        // No path means that no place was chosen: the action ends quietly, with nothing written
        // and no error shown.
        if (!path)
            co_return;
        if (!files::saveBytes(*path, bytes))
            throw Failure(files::notSavedText());
    };
    startAction(this, ActionUi{}, std::move(save));
}

} // namespace kwantel
