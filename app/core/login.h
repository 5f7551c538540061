#pragma once
// The sign-in screen: e-mail and password, a reset link, and the request of
// a business for an account without one.
#include "core/json.h"
#include "core/navigation.h"

#include <QCoroTask>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

using Prefill = QMap<QString, QString>; // "email", "password"

class Login : public Page {
    Q_OBJECT
public:
    Login(Api& api, std::optional<Prefill> prefill, std::function<void(const Json&)> onSignedIn,
          std::function<void()> onChooseOrganization, QWidget* parent = nullptr);
    ~Login() override;

    const std::optional<Prefill>& prefill() const { return prefill_; }

    // Asks for the two-step code; gives the code or nothing. The code dialog
    // by default; tests put a scripted answer here.
    using CodeAsker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
    void setCodeAsker(CodeAsker asker) { askCode_ = std::move(asker); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Start requests; their failures are ignored.
    QCoro::Task<> loadProviders();
    QCoro::Task<> loadConfig();
    // The operations of the controls.
    QCoro::Task<> enter();
    QCoro::Task<> sendReset();
    QCoro::Task<> requestBusiness();
    // A sign-in request: the remember box decides first whether the session
    // it brings is stored.
    QCoro::Task<Json> signInRequest(QString path, Json body);
    // Sends one request as the screen's operation: busy meanwhile, a failure
    // as the error text. Gives the answer; nothing after a failure or when
    // the screen has gone.
    QCoro::Task<std::optional<Json>> submit(QString path, Json body);

    void setBusy(bool busy);
    void setError(const QString& text);
    void setInfo(const QString& text);
    void flipReset();
    // Pushes the state into the widgets, in the current language.
    void refresh();

    struct Ui;
    Api& api_;
    std::optional<Prefill> prefill_;
    std::function<void(const Json&)> onSignedIn_;
    std::function<void()> onChooseOrganization_;
    CodeAsker askCode_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
