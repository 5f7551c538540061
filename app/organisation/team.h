#pragma once
// "Team and bookkeeper": the members and open invitations of an organisation;
// its owner invites a bookkeeping office or a staff member with a role and
// removes a member's access.
#include "core/json.h"
#include "core/screen.h"

#include <memory>

namespace kwantel {

class Api;

namespace team {
// The role texts of this page: its name and the line under the choice.
QString roleText(const QString& role);
QString roleDescription(const QString& role);

} // namespace team

class TeamPage : public Screen {
    Q_OBJECT
  public:
    TeamPage(Api& api, QString organizationId, QWidget* parent = nullptr);
    ~TeamPage() override;

    Task<bool> invite();
    Task<bool> remove(Json member);

  protected:
    Task<> load(Guard guard) override;
    void render() override;
    void retext() override;
    QString loadFailureText(const std::exception& e) const override;

  private:
    // Sends one change, then reloads; `success` is the text to show after.
    Task<bool> change(QString requestPath, Json body, int success);
    QString path(const QString& below) const;
    void showTeam();

    struct Ui;
    Api& api_;
    QString organizationId_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
