#pragma once
// What the chat's next-step cards open until the handover screen exists: the
// shared "not available yet" page titled "Getting started", holding the
// arguments the handover screen will take.
#include "core/coming_later.h"

#include <optional>

namespace kwantel {

class HandoverUnavailable : public ComingLater {
    Q_OBJECT
  public:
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
