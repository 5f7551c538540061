#pragma once
// The long lists of the payroll screens (employees, pay months, payslips):
// one model of plain rows and a delegate that paints each row as a card with
// a leading icon, a title, a line under it and a trailing mark. A list is as
// tall as its rows and scrolls with its page; only the visible rows paint.
#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

namespace kwantel::payroll {

struct CardRow {
    QString key;      // what a click reports (an id)
    QString title;    // service text, painted in its own direction
    QString subtitle; // built by the screen
    QString icon;     // a name of core/icons
    QColor iconColor;
    QString trailing; // a name of core/icons at the end ("chevron", "document")
};

class CardListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { KeyRole = Qt::UserRole + 1, SubtitleRole, IconRole, IconColorRole, TrailingRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<CardRow> rows);
    const QList<CardRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QList<CardRow> rows_;
};

class CardListDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The view: a click, Enter or Space on a row reports its key.
class CardList final : public QListView {
    Q_OBJECT
  public:
    CardList(const QString& objectName, QWidget* parent = nullptr);
    CardListModel* cards() const { return model_; }
    void setRows(QList<CardRow> rows);
    // The height of all rows, so that the page scrolls them.
    void fit();

  Q_SIGNALS:
    void chosen(const QString& key);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    CardListModel* model_;
};

} // namespace kwantel::payroll
