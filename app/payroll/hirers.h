#pragma once
// An agency worker's pay follows the agreement of the hirer where the worker
// is placed. `HirerPicker` records the hirer, the hirer's agreement, its
// branch, the worker's job there and years of experience, and reports a
// `HirerChoice` on every change; `HirerPage` changes the hirer of an
// existing employee.
#include "core/action.h"
#include "core/json.h"
#include "core/screen.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace hirers {
// The choice the picker reports: hirerName, hirerCao, hirerVariant, caoJob,
// prior and complete.
Json choice(const QString& name, const std::optional<QString>& cao, const std::optional<QString>& variant,
            const std::optional<QString>& job, const QString& prior, bool jobsListed);
// The initial choice of an employee record (hirer_name, hirer_cao, ...).
Json fromEmployee(const Json& employee);
} // namespace hirers

class HirerPicker : public QWidget {
    Q_OBJECT
  public:
    HirerPicker(Api& api, QString organizationId, Json hirerOptions, Json initial,
                std::function<void(const Json&)> onChanged, QWidget* parent = nullptr);
    ~HirerPicker() override;

    QCoro::Task<> loadJobs();

  private:
    void emitChoice();
    void render();
    void retext();
    void chooseCao(const QString& id);
    void chooseVariant(const QString& key);

    struct Ui;
    Api& api_;
    QString organizationId_;
    Json options_;
    std::function<void(const Json&)> onChanged_;
    std::optional<QString> cao_, variant_, job_;
    Json jobs_ = Json::array();
    Json variants_;
    bool priorExperience_ = false;
    // Only the answer to the newest job-list request applies.
    Generation jobRequests_;
    std::unique_ptr<Ui> ui_;
};

class HirerPage : public Screen {
    Q_OBJECT
  public:
    HirerPage(Api& api, QString organizationId, Json employee, QWidget* parent = nullptr);
    ~HirerPage() override;

    QCoro::Task<bool> save();
    const Json& current() const { return current_; }

  protected:
    QCoro::Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    QCoro::Task<bool> sendProfile(QString path, Json body);

    Api& api_;
    QString organizationId_;
    Json employee_;
    Json current_ = Json::object();
    HirerPicker* picker_ = nullptr;
    QVBoxLayout* slot_ = nullptr;
    class QPushButton* save_ = nullptr;
};

} // namespace kwantel
