#pragma once
// "Book bank": the organisation's open bank transactions with the service's
// booking suggestions. Books every certain suggestion in one run, opens the
// booking sheet for a single transaction and lists the payments that still
// lack an invoice or receipt.
#include "bank_vat/bank_rules.h"
#include "core/screen.h"

#include "core/task.h"
#include <QString>

#include <functional>
#include <optional>

class QListView;
class QProgressBar;
class QPushButton;
class QStringListModel;
class QLabel;
class QToolButton;

namespace kwantel {

class Api;
class Card;
class MessageLine;
class Spinner;

namespace bank {
class TransactionModel;
}

class BankReviewPage : public Screen {
    Q_OBJECT
  public:
    // `orgId` is the organisation's id as text. The page closes without a
    // result; the opener reloads its own figures after it closes.
    BankReviewPage(Api& api, QString orgId, QWidget* parent = nullptr);
    ~BankReviewPage() override;

    // Books every certain suggestion, strictly one after the other.
    Task<bool> bookAllSure();
    // Shows the booking sheet for one line; reloads after a booking.
    Task<> open(int row);
    // Hands the list of payments without an invoice to the share sheet.
    void shareMissing();

    // One booking; the failure's text, or nothing when booked. It needs
    // nothing of the page, so a run can finish after the page has gone.
    static Task<std::optional<QString>> book(Api& api, QString root, QString transactionId,
                                             bank::Choice choice);

    // Until the first load is kept, and during every reload.
    bool waiting() const { return !loaded_ || loading(); }
    // What the page holds, for tests and the benchmark.
    const bank::TransactionModel& model() const { return *model_; }
    QListView* view() const { return view_; }

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    void fillMissing();
    QString root() const;

    Api& api_;
    QString orgId_;
    bool loaded_ = false;
    bool running_ = false; // a run of certain bookings
    std::function<QString()> message_;
    QString error_;
    QString loadFailure_;      // the transactions could not be loaded
    QStringList listFailures_; // other lists that could not be loaded
    QList<bank::MissingGroup> missing_;
    bool missingOpen_ = false;
    bool sheetOpen_ = false;

    bank::TransactionModel* model_;
    QListView* view_;
    QWidget* header_;
    Spinner* spinner_;
    Card* sureCard_;
    QLabel* sureTitle_;
    QLabel* sureText_;
    QPushButton* sureButton_;
    QProgressBar* busyBar_;
    MessageLine* messageLine_;
    MessageLine* errorLine_;
    MessageLine* loadLine_;
    Card* missingCard_;
    QToolButton* missingToggle_;
    QLabel* missingText_;
    QWidget* missingBody_;
    QListView* missingList_;
    QStringListModel* missingModel_;
    QPushButton* shareButton_;
    QLabel* emptyText_;
    QToolButton* refreshButton_;
};

} // namespace kwantel
