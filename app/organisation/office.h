#pragma once
// The bookkeeping office: the client organisations of an office user.
#include "core/json.h"
#include "core/navigation.h"

#include <functional>

class QListWidget;

namespace kwantel {

class Api;
class MessageLine;

class OfficePage : public Page {
    Q_OBJECT
public:
    OfficePage(Api& api, std::function<void(const Json&)> onOpen, std::function<void()> onSignOut,
               QWidget* parent = nullptr);
    ~OfficePage() override;

    QCoro::Task<> load();
    QCoro::Task<> open(QString clientId);

private:
    QCoro::Task<> signOut();
    Api& api_;
    std::function<void(const Json&)> onOpen_;
    std::function<void()> onSignOut_;
    QListWidget* clients_ = nullptr;
    MessageLine* error_ = nullptr;
};

} // namespace kwantel
