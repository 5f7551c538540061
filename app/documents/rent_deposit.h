#pragma once
// The rent deposit check: the owner goes through the bank movements that the
// service flagged as a possible rent deposit or advance rent, attaches the
// lease, confirms that the amount is a refundable deposit (or its refund) and
// has the movement booked with the lease as evidence.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QPointer>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kwantel {

class Api;
class CardList;
class MessageLine;
class Spinner;

namespace rent_deposit {

// What the owner decided for the selected movement.
struct Decision {
    std::optional<QString> leaseId;
    bool confirmed = false;
    bool firstRefund = false;
    QString oldAmount;
};

// A typed old deposit amount as cents: none for a text longer than 16
// characters after trimming, else as `main::cents`.
std::optional<std::int64_t> safeOpeningCents(const QString& text);
// Money coming back in: `amount_cents`, written as text, is a whole number
// of at least 1. Every other movement is a deposit payment.
bool isRefund(const Json& movement);
// Cents as whole euros, "." and two digits (750 gives "7.50").
QString openingAmountText(std::int64_t cents);
// An open movement flagged as a possible lease deposit or advance rent.
bool isCandidate(const Json& movement);
// Whether `leaseId` names one of `leases`.
bool leaseChosen(const Decision& decision, const Json& leases);
// Whether the movement may be booked with this decision.
bool canBook(const Json& movement, const Decision& decision, const Json& leases, bool owner, bool busy);
// The booking request's body.
Json bookBody(const Json& movement, const Decision& decision);
// The name a lease is shared under.
QString leaseFileName(const QString& originalName);

} // namespace rent_deposit

class RentDepositReview : public Screen {
    Q_OBJECT
  public:
    RentDepositReview(Api& api, QString orgId, bool isOwner, bool isDemo, QWidget* parent = nullptr);

    // Loads movements and leases again (also "Try again", F5).
    Task<bool> refresh() { return reload(); }
    void selectLine(const QString& id);
    void clearDecision();
    Task<bool> addLease();
    Task<bool> openLease();
    Task<bool> bookSelected();

    const Json& movements() const { return movements_; }
    const Json& leases() const { return leases_; }
    const std::optional<QString>& selectedId() const { return selected_; }
    const rent_deposit::Decision& decision() const { return decision_; }
    bool loading() const { return loading_; }
    const QString& message() const { return message_; }

  protected:
    Task<> load(Guard alive) override;
    QString loadFailureText(const std::exception&) const override { return {}; }
    void retext() override;
    void render() override;

  private:
    const Json* selectedLine() const;
    void build();
    void renderLines();
    void renderDecision();
    // The action helper's settings for an action whose failure shows `text`.
    ActionUi failureShows(QString text);

    Api& api_;
    QString orgId_;
    bool isOwner_;
    bool isDemo_;

    Json movements_ = Json::array();
    Json leases_ = Json::array();
    std::optional<QString> selected_;
    rent_deposit::Decision decision_;
    QString message_;
    bool loading_ = true;
    // The movement the decision widgets were last filled for.
    std::optional<QString> shownFor_;
    // The list's rows are made again at the next render.
    bool linesStale_ = true;

    QLabel* heading_ = nullptr;
    QLabel* intro_ = nullptr;
    QWidget* demo_ = nullptr;
    QLabel* demoText_ = nullptr;
    QLabel* notOwner_ = nullptr;
    QWidget* ownerPart_ = nullptr;
    Spinner* spinner_ = nullptr;
    QProgressBar* busyBar_ = nullptr;
    MessageLine* messageLine_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* empty_ = nullptr;
    CardList* lines_ = nullptr;
    QWidget* decisionPart_ = nullptr;
    QLabel* forThis_ = nullptr;
    QWidget* ineligible_ = nullptr;
    QLabel* ineligibleText_ = nullptr;
    QPushButton* sendLease_ = nullptr;
    QWidget* eligible_ = nullptr;
    QLabel* question_ = nullptr;
    QPushButton* addLease_ = nullptr;
    QLabel* chooseLabel_ = nullptr;
    QComboBox* leaseBox_ = nullptr;
    QPushButton* openLease_ = nullptr;
    QWidget* leaseParts_ = nullptr;
    QLabel* notVerified_ = nullptr;
    QCheckBox* confirm_ = nullptr;
    QCheckBox* firstRefund_ = nullptr;
    QLineEdit* oldAmount_ = nullptr;
    QLabel* oldAmountLabel_ = nullptr;
    QLabel* oldAmountNote_ = nullptr;
    QPushButton* book_ = nullptr;
};

} // namespace kwantel
