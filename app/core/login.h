#pragma once
// The sign-in screen: e-mail and password, a reset link, and the request of
// a business for an account without one.
#include "core/json.h"
#include "core/navigation.h"

#include <QMap>
#include <functional>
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

private:
    struct Ui;
    Api& api_;
    std::optional<Prefill> prefill_;
    std::function<void(const Json&)> onSignedIn_;
    std::function<void()> onChooseOrganization_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
