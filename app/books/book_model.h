#pragma once
// The data of a book grid: its columns, its rows of cells, the model that
// holds them once decoded, the proxy that searches and sorts them, the
// totals of the shown rows and the CSV text of them.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kwantel {

// One column: its header (in the current language), its share of the row
// width, and whether it holds amounts.
struct Col {
    QString label;
    int flex = 1;
    bool numeric = false;
};

// An amount of the books in whole cents. `unreadable` when the service sent
// something that is not a whole number: it shows as "—" and stays out of
// every total, so that a garbled figure never passes for a real zero.
struct Amount {
    std::int64_t value = 0;
    bool unreadable = false;
    Amount() = default;
    Amount(std::int64_t v) : value(v) {}
    static Amount unread() {
        Amount a;
        a.unreadable = true;
        return a;
    }
    operator std::int64_t() const { return value; }
};

// An amount cell: whole cents and an optional colour of its own (otherwise
// red when negative, ink otherwise); an unreadable one shows as "—".
struct Cents {
    std::int64_t value = 0;
    std::optional<QRgb> color;
    bool unreadable = false;
};

// Texts read from one answer, kept together in large blocks rather than each
// in an allocation of its own, each known by a number (four bytes in a
// record instead of a string), and once where they repeat: a text equal to
// one read shortly before is that one (the dates, names, states and accounts
// of a book repeat from row to row). Several threads read into it at the
// same time, each through a lane of its own. The texts it gives are views of
// its blocks (QString::fromRawData): readable only as long as the store
// lives, so whatever holds them holds the store too (BookData::keep).
// It compares with a fixed number of recent texts only, so it stays small
// however many different texts an answer has.
class SharedTexts {
  public:
    using Id = quint32;
    // The number of the empty text.
    static constexpr Id kEmpty = 0;
    class Lane {
      public:
        // Keeps `text` and gives its number.
        Id operator()(const QString& text);
        // The same for the text `make` makes of the UTF-8 `bytes` of an
        // answer in the way named `way` (the same bytes may make different
        // texts in different ways): bytes read shortly before in the same
        // way give their number without a text made (most texts of a book
        // repeat).
        template <typename Make> Id operator()(std::string_view bytes, int way, Make make) {
            Known& known =
                known_[(qHash(QByteArrayView(bytes.data(), qsizetype(bytes.size()))) + std::size_t(way)) %
                       kSlots];
            if (known.made && known.way == way && known.bytes == bytes)
                return known.id;
            const Id id = (*this)(make());
            known.bytes.assign(bytes);
            known.way = way;
            known.id = id;
            known.made = true;
            return id;
        }

      private:
        friend class SharedTexts;
        static constexpr std::size_t kSlots = 512;
        struct Known {
            std::string bytes;
            int way = 0;
            Id id = kEmpty;
            bool made = false;
        };
        std::array<Known, kSlots> known_;
        // Characters in a block (a longer text gets a block of its own size).
        static constexpr qsizetype kBlock = 32 * 1024;
        Id lane_ = 0;
        std::array<Id, kSlots> recent_{};
        // The texts, by their number in the lane (the first is empty).
        std::vector<QString> texts_{QString()};
        std::vector<std::unique_ptr<char16_t[]>> blocks_;
        qsizetype blockSize_ = 0;
        qsizetype used_ = 0;
    };
    explicit SharedTexts(int lanes = 1);
    SharedTexts(const SharedTexts&) = delete;
    SharedTexts& operator=(const SharedTexts&) = delete;
    int lanes() const { return int(lanes_.size()); }
    Lane& lane(int at = 0) { return lanes_[std::size_t(at)]; }
    // The text of a number (empty for one it never gave).
    const QString& text(Id id) const;

  private:
    static constexpr int kLaneBits = 4;
    static constexpr Id kInLane = (Id(1) << (32 - kLaneBits)) - 1;
    std::vector<Lane> lanes_;
};

// A cell: nothing, a text, or an amount.
using Cell = std::variant<std::monostate, QString, Cents>;
using BookRow = std::vector<Cell>;

namespace books_colors {
inline constexpr QRgb red = 0xFFB3261E;
inline constexpr QRgb amber = 0xFFA0590C;
inline constexpr QRgb green = 0xFF1E7A4F;
inline constexpr QRgb ink = 0xFF143F34;
inline constexpr QRgb grey = 0xFF5C766E;
} // namespace books_colors

// The display text of a cell: an amount through `desktop_books::money`
// (zero as € 0,00, an unreadable one as "—"), nothing as "", a text as it is
// (a copy of its own where the cell's is a view of a store: what leaves the
// book outlives it safely).
QString cellText(const Cell& cell);
// The colour a cell is drawn in.
QRgb cellColor(const Cell& cell);

// A sum that cannot overflow: added in 128 bits and held at the 64-bit
// bounds when read.
class CentsTotal {
  public:
    void add(std::int64_t v) { sum_ += v; }
    std::int64_t value() const;

  private:
    __extension__ __int128 sum_ = 0;
};

// Custom roles of the book models.
enum BookRole { NumericRole = Qt::UserRole + 1, BoldRole };

// The rows of one grid, held column by column and made once (on a worker
// for a large book): each column keeps each distinct cell once with a slot
// per row, the lower-case display texts of its cells for the search, and a
// sort key of each cell, so that a search scans the distinct texts and a
// sort compares whole numbers. Read-only once finished, and cheap to move.
class BookData {
  public:
    BookData() = default;
    explicit BookData(QList<Col> columns);
    // The rows of a grid in one go.
    static BookData of(QList<Col> columns, std::vector<BookRow> rows);

    // Adds one row (cells past the columns are left out), then, after the
    // last, finish() makes the search texts and the sort keys.
    void add(BookRow row);
    void finish();
    // Keeps `owner` (a store the cells' texts are views of, SharedTexts) as
    // long as the data lives.
    void keep(std::shared_ptr<const void> owner);

    const QList<Col>& columns() const { return columns_; }
    int rowCount() const { return rows_; }
    int columnCount() const { return int(columns_.size()); }
    const Cell& cell(int row, int column) const;
    // Whether any amount of the book could not be read.
    bool anyUnreadable() const { return anyUnreadable_; }
    // Per row: whether one of its cells' lower-case display texts contains
    // `query` (lower-case, UTF-8, not empty).
    std::vector<bool> matches(const QByteArray& query) const;
    // The sort key of a cell: the empty cell and texts first, by their
    // lower-case text character code by character code, then amounts by
    // value with unreadable ones lowest. Equal cells have equal keys.
    quint32 sortKey(int row, int column) const;

  private:
    struct Column {
        // The distinct cells; the first is the empty cell.
        std::vector<Cell> values{Cell{}};
        // Per row, its cell in `values`.
        std::vector<quint32> cellOf;
        // The lower-case UTF-8 display text of each value, each ended by a
        // zero byte, and where each starts (and, last, where they end).
        QByteArray search;
        std::vector<quint32> searchStart;
        // The sort key of each value.
        std::vector<quint32> keys;
        // While adding: the value of each text seen, by its storage.
        std::unordered_map<const void*, quint32> seen;
    };
    void finishColumn(Column& column) const;
    // From this many rows the columns are finished side by side.
    static constexpr int kFinishApartRows = 20000;

    QList<Col> columns_;
    std::vector<Column> data_;
    std::vector<std::shared_ptr<const void>> owners_;
    int rows_ = 0;
    bool anyUnreadable_ = false;
};

// A model of one grid's rows; the view never walks JSON.
class BookModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces columns and rows in one reset.
    void setBook(QList<Col> columns, std::vector<BookRow> rows);
    // The same with rows made beforehand (on a worker): no more than a swap.
    void setData(BookData data);
    const BookData& book() const { return data_; }
    const QList<Col>& columns() const { return data_.columns(); }
    const Cell& cell(int row, int column) const { return data_.cell(row, column); }
    bool anyUnreadable() const { return data_.anyUnreadable(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    BookData data_;
};

// Search and sort over a BookModel: the rows shown, in their order. The
// search keeps rows of which at least one cell's display text contains the
// trimmed, lower-case query; the sort orders by the cells' sort keys
// (BookData::sortKey), rows with equal keys in the book's order in either
// direction. Both stay when the model gets other rows; the keyboard's place
// follows its row through a sort or a search.
class BookProxy : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit BookProxy(QObject* parent = nullptr);

    void setBookModel(BookModel* model);
    BookModel* bookModel() const { return book_; }
    // Sets the search text; filters again only when the query changed.
    void setSearch(const QString& text);
    QString query() const { return query_; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The source rows shown, in shown order.
    QList<int> order() const;
    // The book's row of a shown index, and the other way (invalid when the
    // row is not shown).
    QModelIndex mapToSource(const QModelIndex& index) const;
    QModelIndex mapFromSource(const QModelIndex& source) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    // The rows of the whole book in sort order, and the shown ones.
    void arrange();
    // Arranges again, keeping the views' places on their rows.
    void rearrange();

    BookModel* book_ = nullptr;
    QString query_;
    QByteArray queryUtf8_; // the query as the search texts hold text
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<int> shown_;
};

// The totals row of the given source rows: "Total" (in the current
// language) in the first column; for a numeric column whose first shown
// cell is an amount, the sum of the column's readable amounts; empty
// otherwise.
BookRow totalsRow(const BookModel& model, const QList<int>& order);
// Whether any of the given source rows holds an unreadable amount.
bool hasUnreadable(const BookModel& model, const QList<int>& order);

// The CSV of the given rows: a header line of the labels, then one line per
// row, every field quoted with its quotes doubled, ";" between fields, a
// line feed after every line, UTF-8 after a byte-order mark. Amounts as
// `desktop_books::csvAmount` (an unreadable one as an empty field); a text that a spreadsheet would run as a
// formula (starting with "=", "+", "-", "@", a tab or a carriage return)
// gets a leading apostrophe.
QByteArray csvBytes(const QList<Col>& columns, const std::vector<BookRow>& rows, const QList<int>& order);
// The same of rows of a book's data.
QByteArray csvBytes(const BookData& data, const QList<int>& order);

} // namespace kwantel
