#pragma once
// The bank movements of the rent deposit check: one model of plain rows and
// a delegate that paints each movement as a card (the counterparty on the
// leading side, the date and description under it, the amount at the end,
// the selected movement highlighted). The list is as tall as its rows and
// scrolls with its page; only the visible rows paint.
#include "core/json.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

namespace kwantel::rent_deposit {

struct LineRow {
    QString id;
    QString title;    // the counterparty, or a dash
    QString subtitle; // the date and the description
    QString amount;   // isolated left to right
};

// The row of one movement as the list shows it.
LineRow lineRow(const Json& movement);

class LineModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { IdRole = Qt::UserRole + 1, SubtitleRole, AmountRole, SelectedRole, EnabledRole };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<LineRow> rows);
    const QList<LineRow>& rows() const { return rows_; }
    void setSelected(const std::optional<QString>& id);
    // Rows are dimmed and ignore choices while a request runs.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // The row of `id`, or -1.
    int rowOf(const QString& id) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QList<LineRow> rows_;
    int selected_ = -1;
    bool enabled_ = true;
};

class LineDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every row has the same height, from the font alone.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// The view: a click, Enter or Space on a row reports its movement's id;
// the arrows move the focus between rows.
class LineList final : public QListView {
    Q_OBJECT
  public:
    explicit LineList(const QString& objectName, QWidget* parent = nullptr);
    LineModel* lines() const { return model_; }
    void setRows(QList<LineRow> rows);
    // The height of all rows, so that the page scrolls them.
    void fit();

  Q_SIGNALS:
    void chosen(const QString& id);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The page scrolls to the row the focus moved to.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    LineModel* model_;
};

} // namespace kwantel::rent_deposit
