#pragma once
// "Bank connections": the organisation's business bank accounts linked
// through the account-information provider. Connecting asks the service for
// a consent link, checks it and opens the bank's consent page; a linked
// account can fetch new transactions or be disconnected.
#include "core/json.h"
#include "core/navigation.h"

#include <QCoroTask>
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

class BankConnections : public Page {
    Q_OBJECT
public:
    // Of the organisation record only `id` is read. The page closes without
    // a result; the home screen reloads after it closes.
    BankConnections(Api& api, const Json& organization, QWidget* parent = nullptr);
    ~BankConnections() override;

    QCoro::Task<> refresh();
    // Runs one action with the busy flag, then reloads.
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> connectBank();
    QCoro::Task<> sync(QString connectionId);
    QCoro::Task<> disconnectBank(QString connectionId);

    struct Connection {
        QString id;
        QString institution;
        QString status;
        QString lastSyncedAt;
    };
    // What the page holds, for tests.
    bool busy() const { return busy_; }
    bool loading() const { return loading_; }
    bool providerAvailable() const { return available_; }
    const std::optional<QString>& chosenBank() const { return chosen_; }
    const QList<Connection>& connections() const { return connections_; }
    QString errorText() const { return error_; }

private:
    void render();
    void retext();
    QString root() const;

    Api& api_;
    QString orgId_;
    bool busy_ = false;
    bool loading_ = true;
    bool available_ = false;
    bool sandbox_ = false;
    QString error_;
    std::optional<QString> chosen_;
    QStringList banks_;
    QList<Connection> connections_;
    int loadSerial_ = 0;

    QToolButton* refreshButton_;
    QProgressBar* loadingBar_;
    MessageLine* errorLine_;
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
