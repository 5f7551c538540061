#pragma once
// "Payroll settings": the employer's payroll-tax number, the Whk premium
// rate, large employer, how the holiday allowance is paid out, the travel
// rate and the extra allowances of the sector agreement; with, at the top,
// the pay rules the service applies for the business's agreement.
#include "core/json.h"
#include "core/screen.h"

#include <QFrame>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace payroll {
// Defaults for fields the service did not send.
inline constexpr std::int64_t kDefaultWhkBp = 177;
inline constexpr std::int64_t kDefaultTravelCents = 23;
inline constexpr int kDefaultPayoutMonth = 5;

// A typed premium percentage ("1,77", "0.35") as basis points, rounded half
// away from zero; nothing for an unreadable or negative rate.
std::optional<std::int64_t> parsePremium(const QString& text);
// A typed travel rate in whole cents; nothing for an unreadable or negative one.
std::optional<std::int64_t> parseTravelRate(const QString& text);
// Basis points as a percentage with two decimals: 177 gives "1.77".
QString premiumText(std::int64_t basisPoints);
// "10.0% per hour", "€ 0,50 per hour", "€ 50,00 per month".
QString allowanceText(const Json& allowance);
// Whether a failed save was the service refusing the payroll-tax number.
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

    QCoro::Task<bool> save();
    QCoro::Task<> addAllowance();

  protected:
    QCoro::Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    QString payPath(const QString& below) const;
    QCoro::Task<> loadAllowances();
    void showAllowances();
    QCoro::Task<bool> sendSettings(Json body);
    QCoro::Task<bool> sendAllowance(Json body);

    struct Ui;
    Api& api_;
    QString organizationId_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
