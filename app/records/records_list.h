#pragma once
// The rows of one section of the records overview: a model of `Row`s, a
// delegate that paints a title and a subtitle of at most two lines each
// (cut with "…"), an amount or number at the end that always reads left to
// right, and a list view as tall as its rows (the page scrolls, not the
// list). Group and document rows can be chosen by click or Enter.
#include "records/records_view.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace kwantel::records {

class RowModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }
    const Row* row(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QList<Row> rows_;
};

class RowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of `row` drawn `width` pixels wide in `font`.
    static int rowHeight(const Row& row, int width, const QFont& font);
};

class RowList final : public QListView {
    Q_OBJECT
  public:
    explicit RowList(QWidget* parent = nullptr);
    RowModel* rows() const { return model_; }
    void setRows(QList<Row> rows);

  Q_SIGNALS:
    // A group or document row was chosen.
    void chosen(const kwantel::records::Row& row);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void fitHeight();
    void choose(const QModelIndex& index);

    RowModel* model_;
    int fittedWidth_ = -1;
};

} // namespace kwantel::records
