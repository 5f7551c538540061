#pragma once
// "Add employee": the three steps through which the owner registers a new
// employee (the identity document, read by the service when its scan is on;
// the citizen service number and home address; the job, first day, hours and
// pay, with the minimum wage looked up as the form is filled in), and the
// save that creates the employee with its payroll profile, tax data and the
// copies of the identity document. The photos and the citizen service
// number stay in memory: they go only into the requests that need them.
#include "core/async.h"
#include "core/json.h"
#include "core/numbers.h"
#include "core/screen.h"

#include <QByteArray>
#include <QDate>

#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

namespace employee_simple {
// The eleven-test of a citizen service number: nine digits (anything else
// in the text is ignored) whose weighted sum is a multiple of 11.
bool validBsn(const QString& text);
// Posts `bytes` as the file part "file" of a form to `path`; the answer's
// JSON map. A 422 fails with "The photo could not be read. Type the details
// yourself.", another refusal with "Upload failed (status)".
Task<Json> uploadBytes(Api& api, QString path, QByteArray bytes, QString fileName);
// "1406" cents as "14.06" (the wage the service takes as text).
QString wageText(std::int64_t cents);
} // namespace employee_simple

class SimpleAddEmployeePage : public Screen {
    Q_OBJECT
  public:
    SimpleAddEmployeePage(Api& api, QString organizationId, QWidget* parent = nullptr);
    ~SimpleAddEmployeePage() override;

    int step() const { return step_; }
    bool canNext() const;
    void next();
    // Back one step; false on the first step.
    bool stepBack();
    Task<> photo(bool front);
    Task<> save();
    Task<> loadCao();
    Task<> loadMinimum();

    // What the form holds, for tests.
    std::optional<std::int64_t> minimum() const;
    const std::optional<QString>& createdId() const { return createdId_; }
    // Puts `day` in the date field (an invalid day empties it) as if typed
    // and confirmed.
    void setBirthDate(const QDate& day);
    void setFirstDay(const QDate& day);
    void chooseJob(const QString& dutchName);

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;

  private:
    bool agency() const;
    // The agreement's years of experience are asked for.
    bool priorAsked() const;
    // The sector agreement card changed the agreement.
    void agreementChanged();
    void takeBirthDate(const QDate& day);
    // Why the BSN field refuses what it holds, or nothing when it does not.
    std::function<QString()> bsnRefusal() const;
    // Puts what the identity scan read into the form; asks first where it
    // would replace what the user typed.
    Task<> applyScan(Json scan);
    // Ends once no minimum-wage look-up is under way.
    Task<> minimumLookedUp();
    // The save sequence, from the form as it is now.
    Task<> send();
    // The hours per week as minutes (0 on call); nothing while they do not read.
    std::optional<std::int64_t> weeklyMinutes() const;
    std::optional<numbers::Number> typedWage(QString* refusal) const;
    QString staffPath(const QString& below) const;
    QString payPath(const QString& below) const;
    void applyCao(const Json& cao);
    void showPhoto(bool front);
    Json employeeBody() const;

    struct Ui;
    Api& api_;
    QString organizationId_;
    int step_ = 0;
    std::optional<QByteArray> front_, back_;
    bool scanEnabled_ = false;
    bool scanning_ = false;
    bool needsWorkplace_ = false;
    std::optional<QDate> birthDate_, expiryDate_;
    QDate firstDay_;
    QString employmentType_ = QStringLiteral("PART_TIME");
    Json jobs_ = Json::array();
    Json cao_ = Json::object();
    Json hirer_ = Json::object();
    std::optional<QString> caoJob_;
    std::optional<QString> homeAddress_, workAddress_;
    std::optional<std::int64_t> minimumCents_;
    bool minimumPending_ = false;
    // Completed when the look-up under way ends (and when the page goes).
    Completer<bool> minimumSettled_;
    // The name and birth date hold what the user typed (not what a scan read).
    bool nameTyped_ = false;
    bool birthTyped_ = false;
    // A changed agreement whose jobs have not arrived yet, and whether its
    // last request failed (then "Try again" is offered).
    bool caoPending_ = false;
    bool caoFailed_ = false;
    // The BSN the service refused (its digits), and why.
    std::optional<QString> refusedBsn_;
    std::function<QString()> bsnServiceRefusal_;
    Generation minimumLoads_;
    Generation caoLoads_;
    // What the save sequence has done so far, so that a retry after a
    // failure goes on from the failed step: the created employee, and the
    // body or picture each later step sent successfully.
    std::optional<QString> createdId_;
    std::optional<Json> workplaceSent_, profileSent_, taxSent_;
    std::optional<QByteArray> frontSent_, backSent_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
