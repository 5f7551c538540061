#pragma once
// The service's booking proposal for a read purchase invoice: supplier,
// number and date, the amounts (one row, or one per VAT rate), the proposed
// cost type, and the three choices "Correct, book it", "Edit" and "Not a
// purchase invoice". The card holds no state of its own: the review card
// hands it the proposal and its busy flag.
#include "core/json.h"

#include <QFrame>

class QGridLayout;
class QLabel;
class QPushButton;

namespace kwantel {

class ProposalCard : public QFrame {
    Q_OBJECT
  public:
    explicit ProposalCard(QWidget* parent = nullptr);

    void setProposal(const Json& proposal);
    void setBusy(bool busy);

    // A decimal amount of euros in the program's money form (amounts::euroDecimal).
    static QString amount(const Json& value);

  Q_SIGNALS:
    void confirmRequested();
    void editRequested();
    void rejectRequested();

  private:
    void render();
    void addRow(const QString& label, const QString& value, const QString& objectName);

    Json proposal_ = Json::object();
    QLabel* heading_;
    QGridLayout* rows_;
    QLabel* basis_;
    QLabel* compare_;
    QPushButton* confirm_;
    QPushButton* edit_;
    QPushButton* reject_;
};

} // namespace kwantel
