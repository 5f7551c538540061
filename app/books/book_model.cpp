/*
 * Keeps the rows of a book column by column, presents them through Qt table models and writes them
 * out as totals and CSV. Rows enter through BookData::add(); finish() must follow, as it builds
 * the search texts and sort keys. BookModel exchanges whole books under a model reset. BookProxy
 * follows those resets and keeps shown_, the book's row numbers in display order, which it derives
 * from the sort keys and matches(). SharedTexts stores texts in blocks and hands out ids for them.
 * The totals and CSV functions take a list of book row numbers, such as BookProxy::order()
 * returns.
 */
#include "books/book_model.h"

#include "books/desktop_books.h"
#include "core/l10n.h"

#include <QByteArrayMatcher>
#include <QFont>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace kwantel {

QString cellText(const Cell& cell) {
    if (const auto* c = std::get_if<Cents>(&cell))
        return c->unreadable ? desktop_books::unreadableText() : desktop_books::money(c->value);
    // The text may be a view into memory owned elsewhere, and the result may outlive that memory,
    // so a view is copied in full. A text with storage of its own is returned by cheap sharing.
    if (const auto* t = std::get_if<QString>(&cell)) {
        // A view of a store owns no storage (no capacity of its own).
        if (t->capacity() == 0 && !t->isEmpty())
            return QString(t->constData(), t->size());
        return *t;
    }
    return {};
}

// The tests go by rank: unreadable beats the cell's own colour, and that beats the sign. The value
// of an unreadable amount is not looked at.
QRgb cellColor(const Cell& cell) {
    if (const auto* c = std::get_if<Cents>(&cell)) {
        if (c->unreadable)
            return books_colors::grey;
        if (c->color)
            return *c->color;
        return c->value < 0 ? books_colors::red : books_colors::ink;
    }
    return books_colors::ink;
}

// A sum beyond the 64-bit range is held at the nearest end of it; a plain conversion could turn a
// huge total into one of the opposite sign.
std::int64_t CentsTotal::value() const {
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    if (sum_ > hi)
        return hi;
    if (sum_ < lo)
        return lo;
    return std::int64_t(sum_);
}

// ---- the rows of a book

BookData::BookData(QList<Col> columns) : columns_(std::move(columns)) {
    // One Column for each heading, made up front, so add() can go by position and a book without
    // rows still has its columns.
    data_.resize(std::size_t(columns_.size()));
}

BookData BookData::of(QList<Col> columns, std::vector<BookRow> rows) {
    BookData data(std::move(columns));
    // Each row is moved out and an empty one left behind, so its memory is given up as soon as it
    // is added and a large book is not held twice in full.
    for (BookRow& row : rows)
        data.add(std::exchange(row, BookRow()));
    data.finish();
    return data;
}

// `values` holds the values of a column and `cellOf` the slot in it for each row. Cells beyond the
// last column are ignored. A cell that is missing, or is neither text nor amount, gets slot 0;
// cellOf still grows by one, because it is looked up by row number.
void BookData::add(BookRow row) {
    for (std::size_t c = 0; c < data_.size(); ++c) {
        Column& column = data_[c];
        quint32 slot = 0;
        if (c < row.size()) {
            Cell& cell = row[c];
            if (auto* text = std::get_if<QString>(&cell)) {
                // Texts read from one answer share their storage where they
                // repeat: one value for each.
                const void* key = text->isEmpty() ? nullptr : text->constData();
                // The key is the address of the characters, not their content, so texts that start
                // at one address must be the same text. Equal texts stored apart get a slot each,
                // which does no harm: finishColumn() gives them the same sort key. Empty texts
                // share the null key.
                auto [at, added] = column.seen.try_emplace(key, quint32(column.values.size()));
                if (added)
                    column.values.push_back(std::move(cell));
                slot = at->second;
            } else if (auto* amount = std::get_if<Cents>(&cell)) {
                anyUnreadable_ = anyUnreadable_ || amount->unreadable;
                // Amounts are not looked up for repeats; each takes a new slot.
                slot = quint32(column.values.size());
                column.values.push_back(std::move(cell));
            }
        }
        column.cellOf.push_back(slot);
    }
    ++rows_;
}

// Keeps storage that the cells' texts may point into alive as long as the book. A null owner is
// passed over.
void BookData::keep(std::shared_ptr<const void> owner) {
    if (owner)
        owners_.push_back(std::move(owner));
}

// Changes the column it is given and no other part of the book, which is what lets finish() run it
// for several columns at once.
void BookData::finishColumn(Column& column) const {
    // The addresses served to spot repeats while rows were added and are of no use afterwards.
    column.seen = {};
    column.values.shrink_to_fit();
    column.cellOf.shrink_to_fit();
    const std::size_t n = column.values.size();
    // The lower-case display text of each value, in UTF-8 (half the room of
    // UTF-16 for the mostly Latin texts of the books): what the search looks
    // in and what texts sort by.
    column.searchStart.resize(n + 1);
    // The texts stand one after another, each closed by a zero byte, so a search cannot match
    // across two values. "rent" and "fuel" give starts 0, 5 and 10; the last marks the end. Value
    // 1 is then bytes 5 to 8, which is why the view below takes one off the length.
    for (std::size_t v = 0; v < n; ++v) {
        column.searchStart[v] = quint32(column.search.size());
        column.search += cellText(column.values[v]).toLower().toUtf8();
        column.search += '\0';
    }
    column.searchStart[n] = quint32(column.search.size());
    column.search.squeeze();
    const auto text = [&column](std::size_t v) {
        return std::string_view(column.search.constData() + column.searchStart[v],
                                column.searchStart[v + 1] - column.searchStart[v] - 1);
    };
    // The sort keys: the values in order, equal ones sharing a key. Texts
    // compare character code by character code.
    std::vector<quint32> byOrder(n);
    for (std::size_t v = 0; v < n; ++v)
        byOrder[v] = quint32(v);
    // Amounts compare by value, not by their text. Cells without an amount compare by text, so
    // empty ones come first. UTF-8 bytes sort in the same order as the characters' code points.
    // Two unreadable amounts are equal, as std::sort needs an order in which neither precedes the
    // other.
    const auto less = [&](quint32 a, quint32 b) {
        const auto* ca = std::get_if<Cents>(&column.values[a]);
        const auto* cb = std::get_if<Cents>(&column.values[b]);
        if (!ca || !cb) {
            if (bool(ca) != bool(cb))
                return cb != nullptr; // texts before amounts
            return text(a) < text(b);
        }
        // Unreadable amounts sort below every readable one.
        if (ca->unreadable || cb->unreadable)
            return ca->unreadable && !cb->unreadable;
        return ca->value < cb->value;
    };
    std::sort(byOrder.begin(), byOrder.end(), less);
    column.keys.resize(n);
    // In sorted order a neighbour that is not less is equal, so the key grows only at a real step.
    // The values 30, 10, 10 get the keys 1, 0, 0.
    quint32 key = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && less(byOrder[i - 1], byOrder[i]))
            ++key;
        column.keys[byOrder[i]] = key;
    }
}

// Call it once the last row is in: searching needs the texts and sorting the keys that are made
// here. Small books are done on the calling thread, where starting threads would cost more than it
// gains.
void BookData::finish() {
    // The columns of a large book side by side, each on a thread of its own.
    if (rows_ < kFinishApartRows || data_.size() < 2) {
        for (Column& column : data_)
            finishColumn(column);
        return;
    }
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread does column 0 itself. Each thread writes to its own
    // column, so no lock is needed.
    for (std::size_t c = 1; c < data_.size(); ++c) {
        // std::thread throws when the system has none to give. Left uncaught, that would destroy
        // the running helpers unjoined and end the program; instead the column is finished right
        // here.
        try {
            helpers.emplace_back([this, c] { finishColumn(data_[c]); });
        } catch (...) {
            finishColumn(data_[c]); // no thread to be had
        }
    }
    finishColumn(data_[0]);
    // The helpers work on data_ through `this`, so the book must not be used or moved before they
    // have all ended.
    for (std::thread& helper : helpers)
        helper.join();
}

// Goes from the row to its slot and from the slot to the value. A place outside the book gives one
// shared empty cell, so callers need no check of their own. The reference lasts as long as the
// book is left unchanged.
const Cell& BookData::cell(int row, int column) const {
    static const Cell none;
    if (row < 0 || row >= rows_ || column < 0 || std::size_t(column) >= data_.size())
        return none;
    const Column& c = data_[std::size_t(column)];
    return c.values[c.cellOf[std::size_t(row)]];
}

quint32 BookData::sortKey(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || std::size_t(column) >= data_.size())
        return 0;
    const Column& c = data_[std::size_t(column)];
    // Before finish() there are no keys; 0 for each row then leaves a stable sort without effect.
    return c.keys.empty() ? 0 : c.keys[c.cellOf[std::size_t(row)]];
}

// The query must be lower-case UTF-8, like the texts it is compared with; BookProxy::setSearch()
// prepares it so. An empty query finds no row, and BookProxy::arrange() handles that case before
// calling.
std::vector<bool> BookData::matches(const QByteArray& query) const {
    std::vector<bool> found(std::size_t(rows_), false);
    if (query.isEmpty())
        return found;
    const QByteArrayMatcher matcher(query);
    for (const Column& column : data_) {
        // The values whose text holds the query: each found place in the
        // texts of the column is a value, searched on after its end.
        std::vector<bool> hit(column.values.size(), false);
        bool any = false;
        qsizetype from = 0;
        while ((from = matcher.indexIn(column.search, from)) >= 0) {
            // Finds the first value that starts after the hit; the one before it holds the hit.
            // With starts 0, 5 and 10, a hit at byte 6 belongs to value 1. The closing entry is
            // left out of the search, so arriving there means the last value was hit.
            const auto next =
                std::upper_bound(column.searchStart.begin(), column.searchStart.end() - 1, quint32(from));
            const std::size_t value = std::size_t(next - column.searchStart.begin()) - 1;
            hit[value] = true;
            any = true;
            if (next == column.searchStart.end() - 1)
                break;
            // One hit settles a value, so the search goes on at the start of the next.
            from = qsizetype(*next);
        }
        if (!any)
            continue;
        // A text shared by many rows was searched once; here its hit is spread to them through
        // cellOf.
        for (std::size_t r = 0; r < std::size_t(rows_); ++r)
            if (hit[column.cellOf[r]])
                found[r] = true;
    }
    return found;
}

// ---- model

void BookModel::setBook(QList<Col> columns, std::vector<BookRow> rows) {
    setData(BookData::of(std::move(columns), std::move(rows)));
}

void BookModel::setData(BookData data) {
    beginResetModel();
    // The rows shown until now go after the reset, outside it.
    std::swap(data_, data);
    endResetModel();
}

// The number of lanes is limited to what kLaneBits can tell apart, since an id carries its lane in
// its top bits. Each lane learns its own number here and puts it into the ids it gives.
SharedTexts::SharedTexts(int lanes) : lanes_(std::size_t(std::clamp(lanes, 1, 1 << kLaneBits))) {
    for (std::size_t i = 0; i < lanes_.size(); ++i)
        lanes_[i].lane_ = Id(i);
}

// Stores a text and returns its id. recent_ remembers one text for each hash slot, so a repeat
// usually gets the earlier id; a text that was pushed out of its slot is stored again. Equal ids
// therefore mean equal texts, but different ids may do so too. Nothing is locked: a lane must not
// be used by two threads at once.
SharedTexts::Id SharedTexts::Lane::operator()(const QString& text) {
    if (text.isEmpty())
        return kEmpty;
    Id& slot = recent_[qHash(text) % kSlots];
    if (slot != kEmpty && texts_[slot] == text)
        return (lane_ << (32 - kLaneBits)) | slot;
    // The position has to fit in the bits below the lane number; past that, ids would run into
    // those of another lane.
    if (texts_.size() > kInLane)
        throw std::length_error("too many texts");
    const qsizetype n = text.size();
    // A text must lie in one piece, so a block without enough room is left as it is and a new one
    // begun. A text longer than kBlock gets a block of its own length.
    if (blocks_.empty() || n > blockSize_ - used_) {
        blockSize_ = std::max(n, kBlock);
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(std::size_t(blockSize_)));
        used_ = 0;
    }
    char16_t* at = blocks_.back().get() + used_;
    std::copy_n(text.utf16(), n, at);
    used_ += n;
    // `slot` refers into recent_, so this also records the text as the latest one for its hash.
    slot = Id(texts_.size());
    // The stored string is a view of the block, without a copy. Blocks are not resized or moved
    // once made, so the address holds while the lane keeps its blocks.
    texts_.push_back(QString::fromRawData(reinterpret_cast<const QChar*>(at), n));
    return (lane_ << (32 - kLaneBits)) | slot;
}

const QString& SharedTexts::text(Id id) const {
    static const QString none;
    // Undoes the packing: the top kLaneBits are the lane, the rest the place within it. An id that
    // fits no stored text gives an empty one.
    const std::size_t lane = id >> (32 - kLaneBits);
    const std::size_t at = id & kInLane;
    if (lane >= lanes_.size() || at >= lanes_[lane].texts_.size())
        return none;
    return lanes_[lane].texts_[at];
}

int BookModel::rowCount(const QModelIndex& parent) const {
    // In a table no cell has children, so a valid parent has no rows; the views rely on this.
    return parent.isValid() ? 0 : data_.rowCount();
}

int BookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : data_.columnCount();
}

QVariant BookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Cell& c = cell(index.row(), index.column());
    const QList<Col>& cols = columns();
    const bool numeric = index.column() < cols.size() && cols[index.column()].numeric;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(c);
    case Qt::ForegroundRole:
        return QColor::fromRgba(cellColor(c));
    case Qt::TextAlignmentRole:
        return int((numeric ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    case NumericRole:
        return numeric;
    default:
        return {};
    }
}

QVariant BookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const QList<Col>& cols = columns();
    // Row headings are left to the base class, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= cols.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return cols[section].label;
    if (role == Qt::TextAlignmentRole)
        return int((cols[section].numeric ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    if (role == NumericRole)
        return cols[section].numeric;
    return {};
}

// ---- proxy

BookProxy::BookProxy(QObject* parent) : QAbstractTableModel(parent) {}

void BookProxy::setBookModel(BookModel* model) {
    beginResetModel();
    // Without this the former book would go on resetting and rearranging the proxy.
    if (book_)
        disconnect(book_, nullptr, this, nullptr);
    book_ = model;
    if (book_) {
        connect(book_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        // The new order must be in place before endResetModel(), because the views read the rows
        // again as soon as it is called. Together with the handler above, each reset of the book
        // becomes exactly one of the proxy.
        connect(book_, &QAbstractItemModel::modelReset, this, [this] {
            arrange();
            endResetModel();
        });
        connect(book_, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    arrange();
    endResetModel();
}

void BookProxy::setSearch(const QString& text) {
    QString q = text.trimmed().toLower();
    // Compared after trimming and lower-casing, so typing a space after "rent" does not arrange
    // the rows again.
    if (q == query_)
        return;
    query_ = std::move(q);
    queryUtf8_ = query_.toUtf8();
    rearrange();
}

// A column outside the book, such as -1, puts the rows back in the book's order.
void BookProxy::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    rearrange();
}

// Fills shown_ and sends no signal. The caller must announce the change, either as a reset in
// setBookModel() or as a layout change in rearrange().
void BookProxy::arrange() {
    shown_.clear();
    if (!book_)
        return;
    const BookData& data = book_->book();
    const int n = data.rowCount();
    std::vector<int> rows(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        rows[std::size_t(r)] = r;
    if (sortColumn_ >= 0 && sortColumn_ < data.columnCount()) {
        // The keys side by side: the sort compares whole numbers.
        std::vector<quint32> keys(static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r)
            keys[std::size_t(r)] = data.sortKey(r, sortColumn_);
        // Each direction has its own comparison; turning the ascending result round would also
        // reverse equal rows, which now keep the book's order both ways.
        if (sortOrder_ == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
        else
            std::stable_sort(rows.begin(), rows.end(),
                             [&](int a, int b) { return keys[std::size_t(a)] > keys[std::size_t(b)]; });
    }
    if (queryUtf8_.isEmpty()) {
        shown_ = std::move(rows);
        return;
    }
    const std::vector<bool> found = data.matches(queryUtf8_);
    // Walks the sorted rows, so the filtered list needs no second sort.
    for (int r : rows)
        if (found[std::size_t(r)])
            shown_.push_back(r);
}

void BookProxy::rearrange() {
    Q_EMIT layoutAboutToBeChanged();
    // The views' places (the current row) follow their rows.
    const QModelIndexList places = persistentIndexList();
    // Taken before arrange(), which overwrites shown_. With shown_ 4, 2, 7 a place at row 1 stands
    // for book row 2; if the new order is 2, 7, 4 it moves to row 0.
    std::vector<int> sources;
    sources.reserve(std::size_t(places.size()));
    for (const QModelIndex& place : places)
        sources.push_back(place.row() >= 0 && std::size_t(place.row()) < shown_.size()
                              ? shown_[std::size_t(place.row())]
                              : -1);
    arrange();
    if (!places.isEmpty()) {
        // The reverse of shown_, from book row to shown row, so each place is found in one step.
        // Rows the search hides stay at -1 and their places become invalid.
        std::vector<int> shownAt(std::size_t(book_ ? book_->rowCount() : 0), -1);
        for (std::size_t i = 0; i < shown_.size(); ++i)
            shownAt[std::size_t(shown_[i])] = int(i);
        QModelIndexList moved;
        moved.reserve(places.size());
        for (qsizetype i = 0; i < places.size(); ++i) {
            const int source = sources[std::size_t(i)];
            const int row =
                source >= 0 && std::size_t(source) < shownAt.size() ? shownAt[std::size_t(source)] : -1;
            moved.append(row >= 0 ? index(row, places.at(i).column()) : QModelIndex());
        }
        // Has to happen between the two layout signals, and both lists must run in the same order,
        // old place against new.
        changePersistentIndexList(places, moved);
    }
    Q_EMIT layoutChanged();
}

QList<int> BookProxy::order() const {
    return QList<int>(shown_.begin(), shown_.end());
}

QModelIndex BookProxy::mapToSource(const QModelIndex& index) const {
    if (!book_ || !index.isValid() || index.model() != this || index.row() >= int(shown_.size()))
        return {};
    return book_->index(shown_[std::size_t(index.row())], index.column());
}

QModelIndex BookProxy::mapFromSource(const QModelIndex& source) const {
    if (!book_ || !source.isValid())
        return {};
    // A walk through the shown rows, so its cost grows with the book; a row the search hides gives
    // an invalid index.
    const auto at = std::find(shown_.begin(), shown_.end(), source.row());
    return at == shown_.end() ? QModelIndex() : index(int(at - shown_.begin()), source.column());
}

int BookProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int BookProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !book_ ? 0 : book_->columnCount();
}

QVariant BookProxy::data(const QModelIndex& index, int role) const {
    return book_ ? book_->data(mapToSource(index), role) : QVariant();
}

QVariant BookProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    // Columns are the same in both models, so the section needs no mapping. Row headings come from
    // the base class and number the rows as shown.
    if (book_ && orientation == Qt::Horizontal)
        return book_->headerData(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- totals and CSV

BookRow totalsRow(const BookModel& model, const QList<int>& order) {
    // The first column holds the word for the total, even if it is a column of amounts. `order`
    // decides which rows count, so a filtered list gives the total of what is shown.
    const auto& columns = model.columns();
    BookRow out(std::size_t(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        if (c == 0) {
            out[0] = l10n::tr("Totaal", "Total", "الإجمالي");
            continue;
        }
        // The first listed row decides whether a column is added up: if its cell there is no
        // amount, the total stays blank.
        if (!columns[c].numeric || order.isEmpty() ||
            !std::holds_alternative<Cents>(model.cell(order.first(), c)))
            continue;
        CentsTotal total;
        // Unreadable amounts are passed over: 1000, an unreadable one and -250 give 750.
        // hasUnreadable() lets a caller find out that the total is incomplete.
        for (int r : order)
            if (const auto* v = std::get_if<Cents>(&model.cell(r, c)); v && !v->unreadable)
                total.add(v->value);
        // Given no colour of its own, so cellColor() shows a total below zero in red.
        out[std::size_t(c)] = Cents{total.value(), std::nullopt};
    }
    return out;
}

bool hasUnreadable(const BookModel& model, const QList<int>& order) {
    const auto& columns = model.columns();
    for (int r : order)
        for (int c = 0; c < columns.size(); ++c)
            if (const auto* v = std::get_if<Cents>(&model.cell(r, c)); v && v->unreadable)
                return true;
    return false;
}

namespace {

// Each field is quoted and a quote inside it doubled, as CSV asks. With guardFormula, a text that
// a spreadsheet would take for a formula gets an apostrophe in front: =A1 is written as "'=A1".
void appendField(QString& out, const QString& text, bool guardFormula) {
    out += QLatin1Char('"');
    if (guardFormula && !text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r')
            out += QLatin1Char('\'');
    }
    for (QChar ch : text) {
        if (ch == u'"')
            out += QLatin1Char('"');
        out += ch;
    }
    out += QLatin1Char('"');
}

// The CSV of the rows `order` of a book of `rowCount` rows; `width(r)` is
// the number of cells of row r, `cellAt(r, c)` one of them.
template <typename Width, typename CellAt>
QByteArray csvOf(const QList<Col>& columns, int rowCount, const QList<int>& order, Width width,
                 CellAt cellAt) {
    QString text;
    for (int c = 0; c < columns.size(); ++c) {
        if (c > 0)
            text += QLatin1Char(';');
        appendField(text, columns[c].label, true);
    }
    text += QLatin1Char('\n');
    for (int r : order) {
        // A row number outside the book is skipped without leaving an empty line.
        if (r < 0 || r >= rowCount)
            continue;
        const int cells = width(r);
        for (int c = 0; c < cells; ++c) {
            if (c > 0)
                text += QLatin1Char(';');
            const Cell& cell = cellAt(r, c);
            // Amounts go unguarded, because an apostrophe before the minus sign would turn a
            // number into text. An unreadable amount becomes an empty field, so it cannot pass for
            // a real figure.
            if (const auto* v = std::get_if<Cents>(&cell))
                appendField(text, v->unreadable ? QString() : desktop_books::csvAmount(v->value), false);
            else
                appendField(text, cellText(cell), true);
        }
        text += QLatin1Char('\n');
    }
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace

// Here a row may be shorter than the headings and then gives fewer fields. The row number needs no
// check, as csvOf() tests it before asking for a width or a cell.
QByteArray csvBytes(const QList<Col>& columns, const std::vector<BookRow>& rows, const QList<int>& order) {
    return csvOf(
        columns, int(rows.size()), order, [&](int r) { return int(rows[std::size_t(r)].size()); },
        [&](int r, int c) -> const Cell& { return rows[std::size_t(r)][std::size_t(c)]; });
}

QByteArray csvBytes(const BookData& data, const QList<int>& order) {
    // Here each row has the full width; cells that were missing come out as empty quoted fields.
    return csvOf(
        data.columns(), data.rowCount(), order, [&](int) { return data.columnCount(); },
        [&](int r, int c) -> const Cell& { return data.cell(r, c); });
}

} // namespace kwantel
