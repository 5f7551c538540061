#pragma once
// The lists of My books and its pages (the decisions of a run, the suppliers
// whose invoices are missing): one model of plain rows and a delegate that
// paints each row as a card with a title, a line under it, an amount at the
// end and, where a row may be undone, an undo button. A list is as tall as
// its rows and scrolls with its page; only the visible rows paint.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace kwantel::processing {

struct ListRow {
    QString title;       // service text, painted in its own direction
    QString subtitle;    // built by the screen
    QString trailing;    // an amount at the end, in semi-bold
    bool struck = false; // struck through and grey (an undone decision)
    bool action = false; // offers the undo button
};

class RowListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { SubtitleRole = Qt::UserRole + 1, TrailingRole, StruckRole, ActionRole, ActionEnabledRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<ListRow> rows);
    const QList<ListRow>& rows() const { return rows_; }
    // Undo buttons are off while an undo runs.
    void setActionsEnabled(bool on);
    bool actionsEnabled() const { return actionsEnabled_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QList<ListRow> rows_;
    bool actionsEnabled_ = true;
};

class RowListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Where the undo button of the row in `item` stands.
    static QRect actionRect(const QRect& item, Qt::LayoutDirection direction);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// The view. A click, Enter or Space on a row reports `chosen`; a click on a
// row's undo button, or Enter, Space or Delete on a row that offers one,
// reports `action` instead. The list does not scroll itself: the page
// scrolls it, and follows the current row as the keyboard moves it.
class RowList final : public QListView {
    Q_OBJECT
  public:
    RowList(const QString& objectName, QWidget* parent = nullptr);
    RowListModel* rows() const { return model_; }
    void setRows(QList<ListRow> rows);
    // The height of all rows, so that the page scrolls them.
    void fit();
    // The undo button of `row` in view coordinates (tests click it).
    QRect actionRect(int row) const;

  Q_SIGNALS:
    void chosen(int row);
    void action(int row);

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    RowListModel* model_;
};

} // namespace kwantel::processing
