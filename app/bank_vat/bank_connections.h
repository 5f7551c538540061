#pragma once
// "Bank connections": the organisation's business bank accounts linked
// through the account-information provider. Connecting asks the service for
// a consent link, checks it and opens the bank's consent page; a linked
// account can fetch new transactions or be disconnected.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kwantel {

class Api;
class MessageLine;

class BankConnections : public Screen {
    Q_OBJECT
  public:
    // Of the organisation record only `id` is read. The page closes without
    // a result; the home screen reloads after it closes.
    BankConnections(Api& api, const Json& organization, QWidget* parent = nullptr);
    ~BankConnections() override;

    // Runs one connection action with the busy flag, then reloads; the
    // action is bound to the page through the guard it is given, so that
    // nothing of it (the bank's page opened in the browser) happens after the
    // page has gone.
    Task<bool> run(std::function<Task<>(Guard)> action);
    Task<bool> connectBank();
    Task<bool> sync(QString connectionId);
    Task<bool> disconnectBank(QString connectionId);

    struct Connection {
        QString id;
        QString institution;
        QString status;
        QString lastSyncedAt;
    };
    // What the page holds, for tests.
    // Until the first load has answered, and during every reload.
    bool waiting() const { return !loaded_ || loading(); }
    bool providerAvailable() const { return available_; }
    const std::optional<QString>& chosenBank() const { return chosen_; }
    const QList<Connection>& connections() const { return connections_; }
    QString errorText() const;

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    QString root() const;

    Api& api_;
    QString orgId_;
    bool loaded_ = false;
    bool available_ = false;
    bool sandbox_ = false;
    std::optional<QString> chosen_;
    QStringList banks_;
    QList<Connection> connections_;

    QToolButton* refreshButton_;
    QLabel* heading_;
    QLabel* intro_;
    QWidget* unavailable_;
    QLabel* unavailableText_;
    QWidget* list_;
    QLabel* chooseLabel_;
    QComboBox* bankBox_;
    QPushButton* continueButton_;
    QLabel* noBanks_;
    QLabel* pendingHint_;
};

} // namespace kwantel
