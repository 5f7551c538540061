#pragma once
// The file of one employee: hiring a recorded employee, hours, the month's
// allowances and travel, payslips and the annual statement, sickness and
// days worked on public holidays, an agency worker's hirer, the contract,
// the personal link for hours, ending the employment and the payroll-tax
// data. Users who are not the owner see the pay-related sections only.
#include "core/features.h"
#include "core/json.h"
#include "core/screen.h"

#include <QDate>
#include <QSet>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace employee_page {
// The year whose annual statement is asked for on `today`: the previous
// year in January, otherwise the current one.
int statementYear(const QDate& today);
// The start value of an allowance or travel field: a count for a monthly
// allowance, minutes as hours ("1.5", "2") for an hourly one, kilometres for
// travel; empty when nothing is stored.
QString extraFieldText(const QString& key, const QString& kind, std::optional<long long> stored);
// What a typed field of the extras becomes: nothing to send (empty and
// nothing stored), a quantity, or a refusal (text that is not a number).
struct ExtraValue {
    bool send = false;
    bool refused = false;
    QString refusal; // why, for the field
    long long quantity = 0;
};
ExtraValue extraQuantity(const QString& text, bool travel, bool perMonth, bool stored);
} // namespace employee_page

class EmployeePage : public Screen {
    Q_OBJECT
  public:
    EmployeePage(Api& api, QString organizationId, Json employee, bool owner, QWidget* parent = nullptr);
    ~EmployeePage() override;

    Task<bool> hire();
    Task<bool> saveTax();
    Task<> addHours(FeatureContext context);
    Task<> annualStatement();
    Task<> monthExtras();
    Task<> reportSick();
    Task<> recovered();
    Task<> stepDone(QString caseId, QString code);
    Task<> dayOffGiven(Json row);
    Task<> loadCare();
    Task<> openHirer();
    Task<> openContract();
    Task<> openEnd();
    Task<> invite();

    const QString& status() const { return status_; }
    const Json& employee() const { return employee_; }
    // For tests: the date the payroll-tax form is dated (unset at start).
    void setFormDate(const QDate& day);
    // For tests: "today" for the annual statement's year.
    void setToday(const QDate& day) { today_ = day; }

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    QString staffPath(const QString& below) const;
    QString payPath(const QString& below) const;
    QString employeeId() const;
    void showSlips();
    void showCare();
    // Runs one request of the care section, its button (by `key`) disabled
    // while it runs, in every build of the section.
    template <typename Body> Task<> careAction(QString key, Body body);
    void enableCare();
    void openSlip(const QString& key);

    struct Ui;
    Api& api_;
    QString organizationId_;
    Json employee_;
    bool owner_ = false;
    QString status_;
    bool credit_ = true;
    std::optional<QDate> formDate_;
    QDate today_;
    Json slips_ = Json::array();
    Json received_ = Json::array();
    Json cases_ = Json::array();
    Json holidayWork_ = Json::array();
    Generation careLoads_;
    QSet<QString> careRunning_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
