#pragma once
// The smaller parts of the books' pages: filter chips, a figure card, the
// statement view of the reports, the journal's expandable entries and the
// VAT return's box table.
#include "books/book_records.h"
#include "books/vat_return.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace kwantel {

// A row of choice chips; the chip of the selected key is marked. Clicking
// any chip, also the marked one, calls the callback with its key.
class FilterChips : public QWidget {
    Q_OBJECT
  public:
    // `choices`: key and a function giving its label in the current language.
    FilterChips(QList<QPair<QString, std::function<QString()>>> choices, QString selected,
                std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);
    QString selected() const { return selected_; }
    void select(const QString& key);

  private:
    QString selected_;
    QButtonGroup* group_;
};

// A small card: a label over a large amount (red when negative).
class StatCard : public QFrame {
    Q_OBJECT
  public:
    explicit StatCard(QWidget* parent = nullptr);
    void set(const QString& label, Amount cents);
    QString amountText() const;

  private:
    QLabel* label_;
    QLabel* amount_;
};

// The statement of a report: per section its lines and its total, then the
// report's totals in tinted boxes. A section shows at most
// kMaxStatementLines lines (a business has far fewer accounts; a list of
// tens of thousands would hold up the window while it is laid out), then a
// line that says how many more its total counts.
class StatementView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxStatementLines = 400;
    // The most a line's code takes of its row, in pixels.
    static constexpr int kStatementCodeMostWidth = 200;
    explicit StatementView(QWidget* parent = nullptr);
    void setStatement(const Statement& statement);

  private:
    QVBoxLayout* outer_;
    QPointer<QWidget> area_;
};

// The journal as a model: entries at the top level, their lines below.
class JournalModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    using QAbstractItemModel::QAbstractItemModel;
    void setEntries(std::vector<JournalEntry> entries);
    const std::vector<JournalEntry>& entries() const { return entries_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Which entry an index belongs to, and which of its lines (-1 for the entry's own row).
    static int entryOf(const QModelIndex& index);
    static int lineOf(const QModelIndex& index);

  private:
    std::vector<JournalEntry> entries_;
};

// The journal: one collapsed row per entry (date, source, memo, the red
// "Reversed" mark, the total), expanded by a click to its lines.
class JournalView : public QTreeView {
    Q_OBJECT
  public:
    explicit JournalView(QWidget* parent = nullptr);
    JournalModel* journal() const { return model_; }

  private:
    JournalModel* model_;
};

// The VAT return: period, due date and filed chip, then the 13 boxes with
// base and VAT as the service sent them.
class VatReturnView : public QFrame {
    Q_OBJECT
  public:
    explicit VatReturnView(QWidget* parent = nullptr);
    void setReturn(const VatReturn& vat);
    // The texts of a box row: code, label, base, VAT.
    QStringList rowTexts(const QString& code) const;

  private:
    QLabel* period_;
    QLabel* due_;
    QLabel* chip_;
    QGridLayout* grid_;
    QList<QList<QLabel*>> rows_;
};

} // namespace kwantel
