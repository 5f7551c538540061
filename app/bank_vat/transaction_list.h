#pragma once
// The list of open bank lines: a model over the decoded lines and a delegate
// that paints each row as a card (title, date and suggestion line, amount).
#include "bank_vat/bank_rules.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace kwantel::bank {

class TransactionModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { SubtitleRole = Qt::UserRole + 1, AmountRole, IncomingRole };

    explicit TransactionModel(QObject* parent = nullptr);

    // Replaces every row; the directory names the suggestions' partners,
    // employees and invoices.
    void setRows(QList<Transaction> rows, Directory directory);
    // While a run of bookings is under way no row can be opened.
    void setBusy(bool busy);
    // Texts again in the current language.
    void retext();

    const Transaction& at(int row) const { return rows_.at(row); }
    const QList<Transaction>& rows() const { return rows_; }
    const Directory& directory() const { return directory_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QString subtitle(const Transaction& t) const;

    QList<Transaction> rows_;
    QStringList subtitles_;
    Directory directory_;
    bool busy_ = false;
};

class TransactionDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 68;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kwantel::bank
