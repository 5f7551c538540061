#pragma once
// "Payroll settings": the employer's payroll-tax number, the Whk premium
// rate, large employer, how the holiday allowance is paid out, the travel
// rate and the extra allowances of the sector agreement; with, at the top,
// the pay rules the service applies for the business's agreement.
#include "core/json.h"
#include "core/numbers.h"
#include "core/screen.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLineEdit;

namespace kwantel {

class Api;
class MessageLine;

namespace payroll {
// Defaults for fields the service did not send.
inline constexpr std::int64_t kDefaultWhkBp = 177;
inline constexpr std::int64_t kDefaultTravelCents = 23;
inline constexpr int kDefaultPayoutMonth = 5;

// What the Whk field takes: a percentage ("1,77", "0.35") of at most 100
// with at most two decimals that count (kept as basis points).
numbers::Rules premiumRules();
// What the travel-rate field takes: whole cents, no sign.
numbers::Rules travelRateRules();
// Accepts `dialog` when `field` holds a text that reads as a number (it is
// sent as typed, and the service reads it), or is empty when `emptyAccepted`;
// otherwise `refusal` says `wording` and the dialog stays with what was
// typed. Made for the button that would accept the dialog.
std::function<void()> acceptReadable(QDialog* dialog, QLineEdit* field, MessageLine* refusal,
                                     std::function<QString()> wording, bool emptyAccepted = false);
// Basis points as a percentage with two decimals: 177 gives "1,77".
QString premiumText(std::int64_t basisPoints);
// "10,0% per hour", "€ 0,50 per hour", "€ 50,00 per month".
QString allowanceText(const Json& allowance);
// Whether a failed save was the service refusing the settings (a 4xx
// answer, whatever its code): its sentence names the payroll-tax number.
bool refusesTaxNumber(const std::exception& error);
} // namespace payroll

// The pay rules that the service applies for the agreement `caoId`.
class CaoSummaryCard : public QFrame {
    Q_OBJECT
  public:
    explicit CaoSummaryCard(QString caoId, QWidget* parent = nullptr);
    // The lines shown, without their bullets.
    static QStringList lines(const QString& caoId);
    static QString title(const QString& caoId);

  private:
    void build();
    QString caoId_;
};

class PayrollSettingsPage : public Screen {
    Q_OBJECT
  public:
    PayrollSettingsPage(Api& api, QString organizationId, Json settings, QWidget* parent = nullptr);
    ~PayrollSettingsPage() override;

    Task<bool> save();
    Task<> addAllowance();

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    QString payPath(const QString& below) const;
    Task<> loadAllowances();
    void showAllowances();
    Task<bool> sendSettings(Json body);
    Task<bool> sendAllowance(Json body);

    struct Ui;
    Api& api_;
    QString organizationId_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
