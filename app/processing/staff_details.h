#pragma once
// "Employee details": the open questions about employees whose citizen
// service number, birth date or address are missing. Each question can be
// answered on its card, or the employee can be invited by e-mail to fill in
// the details through the staff portal.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QHash>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kwantel {

class Api;
class QuestionCard;

class StaffDetailsPage : public Screen {
    Q_OBJECT
  public:
    // What became of the invitation of one question while the page is open.
    enum class Invitation {
        none,      // not sent (yet)
        sent,      // the service mailed it
        linkReady, // not mailed, but a link came: the user shares it
        notSent,   // neither mailed nor a link: the button stays
    };

    StaffDetailsPage(Api& api, QString orgId, QWidget* parent = nullptr);
    ~StaffDetailsPage() override;

    const Json& questions() const { return questions_; }
    Invitation invitation(const QString& key) const { return invitations_.value(key, Invitation::none); }
    QuestionCard* card(const QString& key) const;

    // Asks for the employee's address and sends the invitation of the
    // question `key`; nothing is sent for a question without an employee id.
    Task<bool> invite(QString key);
    // Sends the invitation to `email` (trimmed) without asking.
    Task<bool> sendInvite(QString key, QString email);

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    struct Row {
        QPointer<QWidget> box;
        QPushButton* invite = nullptr;
        QLabel* status = nullptr;
        QPushButton* share = nullptr;
        QPointer<QuestionCard> card;
        Json question;
    };
    // Brings the rows in line with `questions_`, keeping the cards of the
    // questions that stay (and what was typed in them).
    void placeRows();
    const Json* question(const QString& key) const;
    void shareLink(const QString& key);

    Api& api_;
    QString orgId_;
    Json questions_ = Json::array();
    QList<QString> order_;
    QHash<QString, Row> rows_;
    QHash<QString, Invitation> invitations_;
    // Links the service made but did not mail; kept in memory only, for
    // sharing again while the page is open.
    QHash<QString, QString> links_;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

namespace processing {
// The dialog "Invite": the employee's e-mail address, trimmed, or nothing
// when it was not sent.
Task<std::optional<QString>> askInviteEmail(QWidget* context, QString name);
} // namespace processing

} // namespace kwantel
