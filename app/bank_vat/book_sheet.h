#pragma once
// The sheet in which the owner books one open bank line by hand: what the
// payment is and, where the category needs it, which invoice, cost type,
// partner or employee. It starts from the service's suggestion.
#include "bank_vat/bank_rules.h"

#include "core/task.h"
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kwantel {

class MessageLine;

namespace bank {

class BookSheet : public QWidget {
    Q_OBJECT
  public:
    // Books a choice; gives the failure's text, or nothing when booked.
    using Book = std::function<Task<std::optional<QString>>(Transaction, Choice)>;

    // `directory` holds the lists the review had loaded when the sheet opened.
    BookSheet(Transaction transaction, Directory directory, Book book, QWidget* parent = nullptr);

    // The sheet's state, for tests.
    const std::optional<QString>& category() const { return category_; }
    QStringList categories() const;
    bool ready() const;
    bool busy() const { return busy_; }

  Q_SIGNALS:
    // After a successful booking.
    void booked();
    // After the shown controls or messages changed, so that the sheet
    // around it can fit its new height.
    void contentChanged();

  private:
    void render();
    void retext();
    std::optional<QString> invoiceToBook() const;
    Task<> save();

    Transaction transaction_;
    Directory directory_;
    Book book_;
    std::optional<QString> category_;
    std::optional<QString> partnerId_;
    std::optional<QString> employeeId_;
    std::optional<QString> invoiceId_;
    QString expenseCode_;
    bool busy_ = false;
    QString error_;

    QLabel* title_;
    QLabel* line_;
    QLabel* description_;
    QLabel* categoryLabel_;
    QComboBox* categoryBox_;
    QLabel* invoiceLabel_;
    QComboBox* invoiceBox_;
    QLabel* expenseLabel_;
    QComboBox* expenseBox_;
    QLabel* partnerLabel_;
    QComboBox* partnerBox_;
    QLabel* employeeLabel_;
    QComboBox* employeeBox_;
    QLabel* accountNote_;
    QLabel* partnerHint_;
    MessageLine* errorLine_;
    QPushButton* bookButton_;
};

} // namespace bank
} // namespace kwantel
