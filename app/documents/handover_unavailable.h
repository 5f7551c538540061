#pragma once
// What the chat's next-step cards open until the handover screen exists:
// a page that says plainly that this step is not available yet.
#include "core/navigation.h"

#include <optional>

namespace kwantel {

class Api;

class HandoverUnavailable : public Page {
    Q_OBJECT
  public:
    // The same arguments the handover screen takes.
    HandoverUnavailable(Api& api, QString orgId, bool isDemo, std::optional<QString> startKind,
                        QWidget* parent = nullptr);

    const QString& orgId() const { return orgId_; }
    bool isDemo() const { return isDemo_; }
    const std::optional<QString>& startKind() const { return startKind_; }

  private:
    QString orgId_;
    bool isDemo_;
    std::optional<QString> startKind_;
};

} // namespace kwantel
