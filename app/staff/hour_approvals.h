#pragma once
// "Employees' hours": the hours that employees submitted through their
// personal link, waiting for the employer to approve, adjust or reject them,
// and below them the recently reviewed ones.
#include "core/json.h"
#include "core/screen.h"

#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

namespace kwantel {

class Api;

namespace hour_approvals {
// The label of a submission's status; an unknown one waits for the employer.
QString statusText(const QString& status);
// "Correct number of hours" as typed: minutes, or nothing when it does not
// read as a number.
std::optional<long long> adjustedMinutes(const QString& typed);
} // namespace hour_approvals

class HourApprovalsPage : public Screen {
    Q_OBJECT
  public:
    HourApprovalsPage(Api& api, QString organizationId, QWidget* parent = nullptr);
    ~HourApprovalsPage() override;

    // Asks what the decision needs (Adjust and Reject) and sends it.
    Task<> decide(Json submission, QString decision, QList<QPointer<QWidget>> buttons = {});
    const Json& submissions() const { return submissions_; }

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;
    QString loadFailureText(const std::exception& e) const override;

  private:
    void rebuild();
    // The dialog of Adjust and Reject, which sends the decision itself; true
    // once it is saved.
    Task<bool> ask(Json submission, QString decision, QString path, QString name,
                   QList<QPointer<QWidget>> buttons);
    Task<std::optional<std::function<QString()>>> send(QString path, Json body, QString name,
                                                       QList<QPointer<QWidget>> disable);

    QString decidePath(const Json& submission) const;

    Api& api_;
    QString organizationId_;
    Json submissions_ = Json::array();
    bool loaded_ = false;
    // The decisions under way, by their path: the buttons of their cards stay
    // disabled, also when the list is built again (a language change, a load).
    QSet<QString> deciding_;
    QList<std::pair<QString, QPointer<QWidget>>> decisionButtons_;
};

} // namespace kwantel
