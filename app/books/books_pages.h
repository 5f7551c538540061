#pragma once
// The books of a period: purchase invoices, bank, sales, the general ledger
// with the lines of one account, the journal, profit and loss, the balance
// sheet and the VAT return of a quarter.
#include "books/book_records.h"
#include "books/book_screen.h"
#include "books/vat_return.h"
#include "core/one_opening.h"

#include <QDate>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace kwantel {

class BookTable;
class FilterChips;
class JournalView;
class StatCard;
class StatementView;
class VatReturnView;

namespace desktop_books {
// Opens the stored document of a booked row: finds it in the organisation's
// archive (fetched anew) and shows it in the document viewer on the
// navigator nearest to `context`. No id, or an id the archive does not
// know, does nothing. Failures are thrown.
Task<> openDocument(QWidget* context, Api& api, QString orgId, QString documentId);
} // namespace desktop_books

// A book shown in the grid.
class GridBook : public BookScreen {
    Q_OBJECT
  public:
    GridBook(Api& api, QString orgId, l10n::Text title, std::optional<l10n::Text> subtitle,
             QWidget* parent = nullptr);
    BookTable* table() const { return table_; }
    // From this many records a grid is built on a worker.
    static constexpr std::size_t kGridAsideRecords = 2000;
    // From this many records, the memory freed when a grid comes in (the old
    // grid's, the pieces of the new one's making) goes back to the system.
    static constexpr std::size_t kGiveBackRecords = 20000;

  protected:
    // "<prefix>-<from>-<to>" of the period shown.
    QString exportName(const QString& prefix) const;
    // Shows the grid that `make` builds of `records` records: at once for a
    // small book, on a worker for a large one (the rows shown meanwhile
    // stay, under the loading bar). `make` reads only what it holds; only
    // the newest grid is shown.
    void showGrid(std::function<BookGrid()> make, std::size_t records, const QString& fileName);
    // The record behind row `row` of the grid.
    int recordOf(int row) const;
    bool showsFigures() const override { return filled_; }
    bool building() const override { return building_; }

  private:
    Task<> buildAside(std::function<BookGrid()> make, QString fileName, int ticket);
    void applyGrid(BookGrid grid, const QString& fileName);

    BookTable* table_;
    std::vector<int> records_;
    Generation builds_;
    bool building_ = false;
    // Whether the table has had a grid.
    bool filled_ = false;
};

class PurchasesBook : public GridBook {
    Q_OBJECT
  public:
    PurchasesBook(Api& api, QString orgId, QWidget* parent = nullptr);
    QString filter() const { return filter_; }

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;

  private:
    void open(int row);
    std::shared_ptr<const std::vector<PurchaseRecord>> records_ =
        std::make_shared<const std::vector<PurchaseRecord>>();
    QString filter_ = QStringLiteral("ALL");
    OneOpening opening_;
};

class BankBook : public GridBook {
    Q_OBJECT
  public:
    BankBook(Api& api, QString orgId, QWidget* parent = nullptr);

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;
    void render() override;
    void retext() override;

  private:
    void bookOpenLines();
    std::shared_ptr<const BankRecords> records_ = std::make_shared<const BankRecords>();
    QString filter_ = QStringLiteral("ALL");
    QPushButton* bookButton_;
};

class SalesBook : public GridBook {
    Q_OBJECT
  public:
    SalesBook(Api& api, QString orgId, QWidget* parent = nullptr);

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;

  private:
    std::shared_ptr<const std::vector<SalesDay>> days_ = std::make_shared<const std::vector<SalesDay>>();
};

class LedgerBook : public GridBook {
    Q_OBJECT
  public:
    LedgerBook(Api& api, QString orgId, QWidget* parent = nullptr);

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;

  private:
    std::shared_ptr<const std::vector<TrialBalanceAccount>> accounts_ =
        std::make_shared<const std::vector<TrialBalanceAccount>>();
};

class AccountBook : public GridBook {
    Q_OBJECT
  public:
    AccountBook(Api& api, QString orgId, QString code, QString name, QWidget* parent = nullptr);

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;
    void retext() override;

  private:
    QString code_;
    QString name_;
    std::shared_ptr<const AccountLines> lines_ = std::make_shared<const AccountLines>();
    StatCard* opening_;
    StatCard* closing_;
};

class JournalBook : public BookScreen {
    Q_OBJECT
  public:
    JournalBook(Api& api, QString orgId, QWidget* parent = nullptr);
    JournalView* view() const { return view_; }

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;

  private:
    JournalView* view_;
    QLabel* empty_;
    std::vector<JournalEntry> entries_;
    bool fresh_ = false;
};

// Profit and loss, or the balance sheet, computed from the trial balance.
class StatementBook : public BookScreen {
    Q_OBJECT
  public:
    enum class Kind { profitAndLoss, balanceSheet };
    StatementBook(Api& api, QString orgId, Kind kind, QWidget* parent = nullptr);
    StatementView* statement() const { return view_; }

  protected:
    QString requestPath(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;

  private:
    Kind kind_;
    StatementView* view_;
    std::vector<TrialBalanceAccount> accounts_;
};

class VatBook : public BookScreen {
    Q_OBJECT
  public:
    // `today` is for tests; the device's date otherwise.
    VatBook(Api& api, QString orgId, QDate today = {}, QWidget* parent = nullptr);
    QDate day() const { return day_; }
    VatReturnView* view() const { return view_; }
    // The arrows: three months back or on, to the 15th.
    void step(int quarters);

  protected:
    QString requestPath(const BookPeriod& period) const override;
    QString figuresKey(const BookPeriod& period) const override;
    std::shared_ptr<BookReading> reading() const override;
    void decode(BookReading* done) override;
    void build() override;
    void retext() override;

  private:
    QDate day_;
    QLabel* quarter_;
    VatReturnView* view_;
    VatReturn vat_;
};

} // namespace kwantel
