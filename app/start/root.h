#pragma once
// The root of the interface: owns the one service client, restores the
// stored session and decides what the window shows (the splash, the sign-up
// flow, the office page, the sign-in screen or the home screen).
#include "core/action.h"
#include "core/json.h"
#include "sign_in/login.h"

#include "core/task.h"
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace kwantel {

class Api;
class Messenger;
class Navigator;

class Kwantel : public QWidget {
    Q_OBJECT
  public:
    enum class Screen { splash, onboarding, office, login, home };

    explicit Kwantel(QString baseUrl = QString(), QString webOrigin = QString(), QWidget* parent = nullptr);
    ~Kwantel() override;

    Api& api() { return *api_; }
    Navigator* navigator() const { return navigator_; }
    Messenger* messenger() const { return messenger_; }
    Screen screen() const { return screen_; }
    const std::optional<Json>& organization() const { return organization_; }
    bool officeMode() const { return officeMode_; }

    // The start-up road: restores the session and routes. Never fails.
    Task<> restore();
    void signedIn(const Json& organization);
    void signedOut();
    void say(const QString& text);

    // Account links (account_links.cpp): listened to once the first start-up
    // road has ended. None of these fails.
    Task<> listenForLinks();
    Task<> openLink(QUrl uri);
    Task<> acceptInvite(QString token);
    Task<> confirmEmail(QString token);
    // The invitation kept until the next sign-in, and the credentials handed
    // to the sign-in screen after a new password was chosen.
    const std::optional<QString>& pendingInvite() const { return pendingInvite_; }
    const std::optional<Prefill>& prefill() const { return prefill_; }

  Q_SIGNALS:
    // After each start-up road and each change of the top screen.
    void restored();
    void screenChanged(kwantel::Kwantel::Screen screen);

  private:
    // The start-up road's steps after the splash: the stored session, the
    // sign-up, the organisations. Leaves what it found in the members.
    Task<> findStart(Guard alive);
    void rebuild();
    void applyWidthLimit();
    Screen wanted() const;

    std::unique_ptr<Api> api_;
    QWidget* column_ = nullptr;
    Navigator* navigator_ = nullptr;
    Messenger* messenger_ = nullptr;
    Screen screen_ = Screen::splash;
    bool built_ = false;
    std::optional<Json> organization_;
    bool loading_ = true;
    bool officeMode_ = false;
    bool needsOnboarding_ = false;
    std::optional<Prefill> prefill_;
    std::optional<QString> pendingInvite_;
    void holdLinks();
    bool listening_ = false;
    QList<QUrl> earlyLinks_; // arrived before the first start-up road ended
};

} // namespace kwantel
