#pragma once
// One pay month as the service calculated it: the totals, one payslip per
// employee (each opens as a PDF) and, for the owner, the actions that move
// the month on: post it to the books, open the payroll-tax filing guide of a
// posted month, or reverse a posted month with a reason.
#include "core/json.h"
#include "core/screen.h"

#include <memory>
#include <optional>

namespace kwantel {

class Api;
struct DocumentRef;

namespace payroll {
// The employer's premiums of a run's totals: awf + aof + whk + wko + zvw,
// each read as `euroCents` reads an amount (a missing one counts as 0);
// nothing when the sum does not fit 64 bits.
std::optional<std::int64_t> premiumSum(const Json& totals);
// The payslip PDF of `slip` in the run of `month` ("loonstrook-2026-03-A. de
// Vries.pdf", the name made safe).
DocumentRef payslipDocument(const QString& month, const Json& slip);
} // namespace payroll

class PayrollRunPage : public Screen {
    Q_OBJECT
  public:
    PayrollRunPage(Api& api, QString organizationId, QString runId, bool owner, QWidget* parent = nullptr);
    ~PayrollRunPage() override;

    const std::optional<Json>& run() const { return run_; }

    Task<> payslip(Json slip);
    Task<> post();
    Task<> filing();
    Task<> reverse();

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    QString runPath(const QString& below = {}) const;
    void build();
    Task<bool> sendPost();
    Task<bool> fetchFiling(std::shared_ptr<Json> summary);
    Task<bool> sendReverse(QString reason);

    struct Ui;
    Api& api_;
    QString organizationId_;
    QString runId_;
    bool owner_;
    std::optional<Json> run_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
