#pragma once
// The sign-in screen: e-mail and password, a reset link, and the request of
// a business for an account without one.
#include "core/json.h"
#include "core/screen.h"

#include "core/task.h"
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

namespace kwantel {

class Api;

using Prefill = QMap<QString, QString>; // "email", "password"

class Login : public Screen {
    Q_OBJECT
  public:
    Login(Api& api, std::optional<Prefill> prefill, std::function<void(const Json&)> onSignedIn,
          std::function<void()> onChooseOrganization, QWidget* parent = nullptr);
    ~Login() override;

    const std::optional<Prefill>& prefill() const { return prefill_; }

    // Asks for the two-step code; gives the code or nothing. The code dialog
    // by default; tests put a scripted answer here.
    using CodeAsker = std::function<Task<std::optional<QString>>(QWidget* context)>;
    void setCodeAsker(CodeAsker asker) { askCode_ = std::move(asker); }

  protected:
    void showEvent(QShowEvent* event) override;
    // The start requests (providers and configuration); failures are quiet.
    Task<> load(Guard alive) override;
    QString loadFailureText(const std::exception& e) const override;
    void retext() override;
    void render() override;

  private:
    // The operations of the controls.
    Task<> enter();
    void sendReset();
    Task<> requestBusiness();
    // A sign-in request: the remember box decides first whether the session
    // it brings is stored.
    Task<Json> signInRequest(QString path, Json body);
    void setInfo(const QString& text);
    void flipReset();

    struct Ui;
    Api& api_;
    std::optional<Prefill> prefill_;
    std::function<void(const Json&)> onSignedIn_;
    std::function<void()> onChooseOrganization_;
    CodeAsker askCode_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
