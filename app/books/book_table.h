#pragma once
// The grid of the tabular books: a search field, the book's filter chips,
// the row count and "Export (CSV)" above a table with a sortable header,
// the rows and an optional totals row. One view over one model and a
// search/sort proxy; rows are painted by a delegate, never a widget per row.
#include "books/book_model.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kwantel {

// Paints one cell: its text on one line cut with an ellipsis, amounts at
// the end and left to right in every language, a thin line under the row.
class BookCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class BookTable : public QWidget {
    Q_OBJECT
  public:
    explicit BookTable(QWidget* parent = nullptr);

    // Shows other rows; the search text, the sorted column and its direction
    // stay.
    void setBook(QList<Col> columns, std::vector<BookRow> rows);
    // The same with the rows made beforehand (a large book's on a worker).
    void setData(BookData data);
    void setTotals(bool on);
    // The export's file name without ".csv".
    void setFileName(const QString& name) { fileName_ = name; }
    // Called with the index in the rows given to setBook of a clicked row
    // (or one activated with Enter); rows do not react without it.
    void setOnTap(std::function<void(int)> onTap);
    // The book's filter chips, placed after the search field.
    void setFilters(QWidget* filters);

    // The rows shown, as indices into the rows given, in shown order.
    QList<int> order() const { return proxy_->order(); }
    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    // Sorts as a click on the header of `column` does.
    void clickHeader(int column);
    // Applies the search text now (typing applies it after a short pause).
    void applySearch();
    // Writes the shown rows as CSV through the save dialog.
    void exportCsv();

    BookModel* model() const { return model_; }
    BookProxy* proxy() const { return proxy_; }
    QTableView* view() const { return view_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void retext();
    void refreshShown();
    void layOutColumns();
    void tap(const QModelIndex& proxyIndex);

    BookModel* model_;
    BookProxy* proxy_;
    BookModel* totalsModel_;
    QLineEdit* search_;
    QHBoxLayout* filtersSlot_;
    // Search, filters and the export on one line, or each on a line of its
    // own when the window is too narrow for one.
    QBoxLayout* toolbar_ = nullptr;
    void fitToolbar();
    QPointer<QWidget> filters_;
    QLabel* count_;
    QPushButton* export_;
    QTableView* view_;
    QTableView* totalsView_;
    QLabel* empty_;
    QLabel* unreadable_;
    QTimer* debounce_;
    QString fileName_;
    std::function<void(int)> onTap_;
    bool totals_ = false;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

} // namespace kwantel
