#pragma once
// Notices above the home screen's content: the account reminders (confirm
// the e-mail address, secure the account) and the consent to the data
// processing agreement. Each card loads what it needs itself, hides itself
// when there is nothing to ask and reports nothing to its holder.
#include "core/action.h"
#include "core/json.h"

#include "core/task.h"
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace kwantel {

class Api;

class AccountReminders : public QWidget {
    Q_OBJECT
  public:
    explicit AccountReminders(Api& api, QWidget* parent = nullptr);
    ~AccountReminders() override;

    // GET /auth/profile; the newest answer replaces the profile. Failures
    // are ignored.
    Task<> load();

  private:
    Task<> resend();
    Task<> secure();
    void render();

    Api& api_;
    Generation loads_;
    std::optional<Json> profile_;
    bool sent_ = false;
    bool dismissed_ = false;
    bool everActive_ = false;

    QFrame* emailNotice_ = nullptr;
    QLabel* emailTitle_ = nullptr;
    QLabel* emailText_ = nullptr;
    QPushButton* resendButton_ = nullptr;
    QFrame* securityNotice_ = nullptr;
    QLabel* securityTitle_ = nullptr;
    QLabel* securityText_ = nullptr;
    QPushButton* turnOnButton_ = nullptr;
    QPushButton* laterButton_ = nullptr;
};

class DpaConsentCard : public QFrame {
    Q_OBJECT
  public:
    DpaConsentCard(Api& api, QString organizationId, QWidget* parent = nullptr);
    ~DpaConsentCard() override;

    Task<> load();
    Task<> accept();

  private:
    void read();
    void render();

    Api& api_;
    QString organizationId_;
    Generation loads_;
    std::optional<Json> dpa_;
    bool busy_ = false;

    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QPushButton* agreeButton_ = nullptr;
};

} // namespace kwantel
