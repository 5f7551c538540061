#include "books/book_model.h"

#include "books/desktop_books.h"
#include "core/l10n.h"

#include <QFont>
#include <algorithm>
#include <limits>

namespace kwantel {

QString cellText(const Cell& cell) {
    if (const auto* c = std::get_if<Cents>(&cell))
        return c->unreadable ? desktop_books::unreadableText() : desktop_books::money(c->value);
    if (const auto* t = std::get_if<QString>(&cell))
        return *t;
    return {};
}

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

std::int64_t CentsTotal::value() const {
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    if (sum_ > hi)
        return hi;
    if (sum_ < lo)
        return lo;
    return std::int64_t(sum_);
}

// ---- model

void BookModel::setBook(QList<Col> columns, std::vector<BookRow> rows) {
    beginResetModel();
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    haystacks_.clear();
    haystacks_.reserve(rows_.size());
    anyUnreadable_ = false;
    QString line;
    for (const BookRow& row : rows_) {
        line.clear();
        for (const Cell& cell : row) {
            if (const auto* c = std::get_if<Cents>(&cell); c && c->unreadable)
                anyUnreadable_ = true;
            if (!line.isEmpty())
                line += QLatin1Char('\n');
            line += cellText(cell);
        }
        QByteArray haystack = line.toLower().toUtf8();
        haystack.squeeze(); // the conversion leaves room for three bytes a character
        haystacks_.push_back(std::move(haystack));
    }
    endResetModel();
}

QString SharedTexts::operator()(QString text) {
    if (text.isEmpty())
        return text;
    QString& slot = recent_[qHash(text) % kSlots];
    if (slot == text)
        return slot;
    slot = text;
    return text;
}

const Cell& BookModel::cell(int row, int column) const {
    static const Cell none;
    if (row < 0 || std::size_t(row) >= rows_.size())
        return none;
    const BookRow& r = rows_[std::size_t(row)];
    if (column < 0 || std::size_t(column) >= r.size())
        return none;
    return r[std::size_t(column)];
}

int BookModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int BookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant BookModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Cell& c = cell(index.row(), index.column());
    const bool numeric = index.column() < columns_.size() && columns_[index.column()].numeric;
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
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].label;
    if (role == Qt::TextAlignmentRole)
        return int((columns_[section].numeric ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    if (role == NumericRole)
        return columns_[section].numeric;
    return {};
}

// ---- proxy

BookProxy::BookProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
}

void BookProxy::setBookModel(BookModel* model) {
    book_ = model;
    setSourceModel(model);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        keyColumn_ = -1;
        keys_.clear();
    });
}

void BookProxy::setSearch(const QString& text) {
    QString q = text.trimmed().toLower();
    if (q == query_)
        return;
    query_ = std::move(q);
    queryUtf8_ = query_.toUtf8();
    // One layout change rather than a removal signal per run of hidden rows,
    // which a view of a large book answers row run by row run.
    invalidate();
}

bool BookProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (query_.isEmpty() || !book_)
        return true;
    // UTF-8 matches only at whole characters, so this finds what a search
    // of the texts themselves finds.
    return book_->haystack(sourceRow).contains(queryUtf8_);
}

void BookProxy::prepareKeys(int column) const {
    if (keyColumn_ == column || !book_)
        return;
    keys_.clear();
    const auto& rows = book_->rows();
    keys_.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Cell& c = book_->cell(int(r), column);
        keys_.push_back(std::holds_alternative<Cents>(c) ? QString() : cellText(c).toLower());
    }
    keyColumn_ = column;
}

void BookProxy::sort(int column, Qt::SortOrder order) {
    if (column >= 0)
        prepareKeys(column);
    QSortFilterProxyModel::sort(column, order);
}

bool BookProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (!book_)
        return false;
    const int column = left.column();
    const Cell& a = book_->cell(left.row(), column);
    const Cell& b = book_->cell(right.row(), column);
    const auto* ca = std::get_if<Cents>(&a);
    const auto* cb = std::get_if<Cents>(&b);
    if (ca && cb) {
        // Unreadable amounts sort below every readable one.
        if (ca->unreadable || cb->unreadable)
            return ca->unreadable && !cb->unreadable;
        return ca->value < cb->value;
    }
    prepareKeys(column);
    const QString& ka = ca ? cellText(a) : keys_[std::size_t(left.row())];
    const QString& kb = cb ? cellText(b) : keys_[std::size_t(right.row())];
    // Character code by character code, as the plain texts compare.
    return QStringView(ka).compare(QStringView(kb), Qt::CaseSensitive) < 0;
}

QList<int> BookProxy::order() const {
    QList<int> out;
    const int n = rowCount();
    out.reserve(n);
    for (int r = 0; r < n; ++r)
        out.append(mapToSource(index(r, 0)).row());
    return out;
}

// ---- totals and CSV

BookRow totalsRow(const BookModel& model, const QList<int>& order) {
    const auto& columns = model.columns();
    BookRow out(std::size_t(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        if (c == 0) {
            out[0] = l10n::tr("Totaal", "Total", "الإجمالي");
            continue;
        }
        if (!columns[c].numeric || order.isEmpty() ||
            !std::holds_alternative<Cents>(model.cell(order.first(), c)))
            continue;
        CentsTotal total;
        for (int r : order)
            if (const auto* v = std::get_if<Cents>(&model.cell(r, c)); v && !v->unreadable)
                total.add(v->value);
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

} // namespace

QByteArray csvBytes(const QList<Col>& columns, const std::vector<BookRow>& rows, const QList<int>& order) {
    QString text;
    for (int c = 0; c < columns.size(); ++c) {
        if (c > 0)
            text += QLatin1Char(';');
        appendField(text, columns[c].label, true);
    }
    text += QLatin1Char('\n');
    for (int r : order) {
        if (r < 0 || std::size_t(r) >= rows.size())
            continue;
        const BookRow& row = rows[std::size_t(r)];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += QLatin1Char(';');
            if (const auto* v = std::get_if<Cents>(&row[c]))
                appendField(text, v->unreadable ? QString() : desktop_books::csvAmount(v->value), false);
            else
                appendField(text, cellText(row[c]), true);
        }
        text += QLatin1Char('\n');
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace kwantel
