#pragma once
// "AI accuracy": per cost category how often the AI's booking proposals were
// right, and the owner's switch that lets an earned category post invoices
// of known suppliers automatically.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QList>
#include <QPair>
#include <QPointer>

#include <optional>

class QLabel;

namespace kwantel {

class Api;

namespace questions {
// The category label; the code itself for an unknown one.
QString categoryLabel(const QString& code);
// The rows shown: known-supplier rows always, others once decided.
Json shownRows(const Json& report);
// How full a row's bar is, from 0 to 1: decided / minDecisions, full when
// minDecisions is 0 or absent.
double progress(const Json& row, const Json& report);
// Whether a row's switch may be operated.
bool switchEnabled(const Json& row, const Json& report, bool owner, bool busy);
} // namespace questions

class AiAutonomyPage : public Screen {
    Q_OBJECT
  public:
    AiAutonomyPage(Api& api, const Json& organization, QWidget* parent = nullptr);

    const std::optional<Json>& report() const { return report_; }
    // Changes one category's switch (asks first when switching on).
    Task<bool> toggle(QString category, bool on);

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    void build();

    Api& api_;
    QString orgId_;
    bool owner_ = false;
    std::optional<Json> report_;
    std::optional<QString> error_;
    QList<QPair<QPointer<class QCheckBox>, Json>> switches_;
    class Spinner* spinner_ = nullptr;
};

} // namespace kwantel
