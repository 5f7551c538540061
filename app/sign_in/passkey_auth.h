#pragma once
// Passkeys and the account's second sign-in step: the passkey service
// object, the word for the biometric method, the security set-up page and
// the list of the account's passkeys.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QPushButton;

namespace kwantel {

class Api;
class MessageLine;
class Spinner;

namespace platform {
class PasskeyAuthenticator;
}

// Signing in with and creating passkeys through the platform authenticator.
// This desktop build has no authenticator: `available` answers false and the
// ceremonies fail at once.
class Passkeys {
  public:
    platform::PasskeyAuthenticator& auth();
    Task<bool> available();
    // Not reachable here: both fail with a Failure that says passkeys are
    // not available on this computer.
    Task<Json> signIn(Api& api, std::optional<QString> challenge = std::nullopt);
    Task<Json> registerPasskey(Api& api, QString name);
};

namespace passkey_auth {

// The shared instance, made on first use.
Passkeys& passkeys();
// The word for the biometric method in the current language ("fingerprint").
QString biometricLabel();

} // namespace passkey_auth

// Asks the user to add a second sign-in step. A mandatory page cannot be
// left; it closes with true once the service says the account is strong.
class SecuritySetupPage : public Screen {
    Q_OBJECT
  public:
    SecuritySetupPage(Api& api, bool mandatory, QWidget* parent = nullptr);
    ~SecuritySetupPage() override;

    bool mandatory() const { return mandatory_; }

  protected:
    void retext() override;
    void render() override;

  private:
    void useAuthenticator();
    void addPasskey();

    Api& api_;
    bool mandatory_;
    bool passkeyOffered_ = false;
    bool failed_ = false;

    QLabel* text_ = nullptr;
    QPushButton* passkey_ = nullptr;
    QLabel* passkeyNote_ = nullptr;
    QPushButton* authenticator_ = nullptr;
};

// The account's passkeys, with removal.
class PasskeysPage : public Screen {
    Q_OBJECT
  public:
    explicit PasskeysPage(Api& api, QWidget* parent = nullptr);
    ~PasskeysPage() override;

  protected:
    Task<> load(Guard alive) override;
    void retext() override;
    void render() override;

  private:
    struct Record {
        QString id;
        QString name;
        QString lastUsedDay; // YYYY-MM-DD, empty when never used
    };
    void remove(QString id, QPointer<QWidget> button);
    void add();
    void renderList();

    Api& api_;
    QList<Record> records_;
    bool settled_ = false; // the first load has answered
    bool passkeyOffered_ = false;

    QWidget* spinnerBox_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace kwantel
