#pragma once
// "Payroll": the business's employees and pay months, the cards that ask the
// owner for action (the sector agreement, a missing payroll-tax number, hours
// waiting for approval) and "Calculate a month of pay", which has the service
// calculate one month and opens the new run. Also the month chooser of the
// payroll screens and the status labels of employees and runs.
#include "core/features.h"
#include "core/json.h"
#include "core/screen.h"

#include <QDate>
#include <QStringList>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace payroll {

// The year of the pay tables the service calculates with; the month chooser
// offers this year's months and the footnote names its table. Moves with the
// tables.
inline constexpr int kTableYear = 2026;

// "Employed", "Left", "Posted", "Replaced", otherwise "Draft": one label for
// employee and run statuses.
QString statusText(const QString& status);
// An employee's status as shown on the overview and the employee's page: an
// end recorded for a day still to come shows that day ("Last working day:
// 2026-12-31"), "Left" only once it has passed.
QString employeeStatusText(const Json& employee, const QDate& today);
// The first day of the month before `today`, as "YYYY-MM".
QString previousMonth(const QDate& today);
// The chooser's rows, newest first: "2026-12" down to "2026-01".
QStringList monthChoices();
// The row shown as selected for `preselected`, or -1 when it is not offered.
int monthChoiceRow(const QString& preselected);
// The month chooser: a bottom sheet of the months of the table year. Gives
// the chosen "YYYY-MM", or nothing when dismissed.
Task<std::optional<QString>> pickMonth(QWidget* context, QString preselected);

} // namespace payroll

class PayrollPage : public Screen {
    Q_OBJECT
  public:
    // `organization` is the organisation's record (its `id` and `role`).
    PayrollPage(Api& api, Json organization, QWidget* parent = nullptr);
    ~PayrollPage() override;

    Task<> calculate();
    Task<> openRun(QString runId);
    Task<> editSettings();
    bool owner() const { return owner_; }

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    QString staffPath(const QString& below) const;
    QString payPath(const QString& below) const;
    Task<> openFeature(QString id, QVariantMap options, bool reloadAlways);
    void showLists();
    Task<bool> requestRun(QString month, std::shared_ptr<Json> answer, std::shared_ptr<QString> refusal);

    struct Ui;
    Api& api_;
    Json organization_;
    QString organizationId_;
    bool owner_ = false;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
