#pragma once
// The home screen of one organisation.
#include "core/json.h"
#include "core/navigation.h"

#include <functional>

namespace kwantel {

class Api;

class Home : public Page {
    Q_OBJECT
public:
    // `onOffice` is given only in office mode: it leads back to the office page.
    Home(Api& api, Json organization, std::function<void()> onSignedOut, std::function<void()> onOffice = {},
         QWidget* parent = nullptr);
    ~Home() override;

    const Json& organization() const { return organization_; }

private:
    QCoro::Task<> signOut();
    Api& api_;
    Json organization_;
    std::function<void()> onSignedOut_;
    std::function<void()> onOffice_;
};

} // namespace kwantel
