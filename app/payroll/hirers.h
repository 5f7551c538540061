#pragma once
// An agency worker's pay follows the agreement of the hirer where the worker
// is placed. `HirerPicker` records the hirer, the hirer's agreement, its
// branch, the worker's job there and years of experience, and reports a
// `HirerChoice` on every change; `HirerPage` changes the hirer of an
// existing employee.
#include "core/action.h"
#include "core/json.h"
#include "core/numbers.h"
#include "core/screen.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace hirers {
// What the years-of-experience field takes: whole years, no sign, at most 60.
numbers::Rules priorRules();
// The choice the picker reports: hirerName, hirerCao, hirerVariant, caoJob,
// prior and complete. It is complete with a name of two characters, an
// agreement whose job list has arrived (`jobsArrived`), a job when jobs are
// listed, and years that read (an empty field is 0).
Json choice(const QString& name, const std::optional<QString>& cao, const std::optional<QString>& variant,
            const std::optional<QString>& job, const QString& prior, bool jobsListed,
            bool jobsArrived = true);
// The initial choice of an employee record (hirer_name, hirer_cao, ...).
Json fromEmployee(const Json& employee);
} // namespace hirers

class HirerPicker : public QWidget {
    Q_OBJECT
  public:
    HirerPicker(Api& api, QString organizationId, Json hirerOptions, Json initial,
                std::function<void(const Json&)> onChanged, QWidget* parent = nullptr);
    ~HirerPicker() override;

    Task<> loadJobs();

  private:
    void emitChoice();
    void render();
    void retext();
    void chooseCao(const QString& id);
    void chooseVariant(const QString& key);
    void showPriorRefusal();

    struct Ui;
    Api& api_;
    QString organizationId_;
    Json options_;
    std::function<void(const Json&)> onChanged_;
    std::optional<QString> cao_, variant_, job_;
    Json jobs_ = Json::array();
    Json variants_;
    bool priorExperience_ = false;
    // The job list of the current agreement and branch has arrived (none is
    // needed before an agreement is chosen).
    bool jobsArrived_ = true;
    // Only the answer to the newest job-list request applies.
    Generation jobRequests_;
    std::unique_ptr<Ui> ui_;
};

class HirerPage : public Screen {
    Q_OBJECT
  public:
    HirerPage(Api& api, QString organizationId, Json employee, QWidget* parent = nullptr);
    ~HirerPage() override;

    Task<bool> save();
    const Json& current() const { return current_; }

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    Task<bool> sendProfile(QString path, Json body);

    Api& api_;
    QString organizationId_;
    Json employee_;
    Json current_ = Json::object();
    HirerPicker* picker_ = nullptr;
    QVBoxLayout* slot_ = nullptr;
    class QPushButton* save_ = nullptr;
};

} // namespace kwantel
