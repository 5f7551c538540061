#pragma once
// The data of a book grid: its columns, its rows of cells, the model that
// holds them once decoded, the proxy that searches and sorts them, the
// totals of the shown rows and the CSV text of them.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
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

// Texts read from one answer, kept once where they repeat: a text equal to
// one read shortly before shares that one's storage (the dates, names,
// states and accounts of a book repeat from row to row). It holds only a
// fixed number of recent texts, so it stays small however many different
// texts an answer has.
class SharedTexts {
  public:
    QString operator()(QString text);

  private:
    static constexpr std::size_t kSlots = 512;
    std::array<QString, kSlots> recent_;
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
// (zero as € 0,00, an unreadable one as "—"), nothing as "", a text as it is.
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

// The rows of one grid, decoded once; the view never walks JSON.
class BookModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces columns and rows in one reset.
    void setBook(QList<Col> columns, std::vector<BookRow> rows);
    const QList<Col>& columns() const { return columns_; }
    const std::vector<BookRow>& rows() const { return rows_; }
    const Cell& cell(int row, int column) const;
    // The lower-case display texts of a row, one line per cell, in UTF-8
    // (half the room of UTF-16 for the mostly Latin texts of the books):
    // what the search looks in.
    const QByteArray& haystack(int row) const { return haystacks_[std::size_t(row)]; }
    // Whether any amount of the book could not be read.
    bool anyUnreadable() const { return anyUnreadable_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QList<Col> columns_;
    std::vector<BookRow> rows_;
    std::vector<QByteArray> haystacks_;
    bool anyUnreadable_ = false;
};

// Search and sort over a BookModel. The search keeps rows of which at least
// one cell's display text contains the trimmed, lower-case query; the sort
// compares amounts by value and other cells by their lower-case display
// text, character code by character code.
class BookProxy : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit BookProxy(QObject* parent = nullptr);

    void setBookModel(BookModel* model);
    // Sets the search text; filters again only when the query changed.
    void setSearch(const QString& text);
    QString query() const { return query_; }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The source rows shown, in shown order.
    QList<int> order() const;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    void prepareKeys(int column) const;

    BookModel* book_ = nullptr;
    QString query_;
    QByteArray queryUtf8_; // the query as the haystacks hold text
    mutable int keyColumn_ = -1;
    mutable std::vector<QString> keys_;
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

} // namespace kwantel
