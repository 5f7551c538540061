#pragma once
// The secure credential store on the desktop's keyring (Secret Service or
// KWallet). Nothing is ever written in the clear: without a keyring every
// operation fails, and the app carries on without keeping its session.
#include "platform/platform.h"

#include <chrono>

namespace kwantel::host {

class KeyringStore final : public platform::SecureStore {
  public:
    // `service` names the program's entries in the keyring. A keyring that
    // does not answer within `timeout` counts as absent (the limit leaves
    // time for the user to unlock the keyring when the desktop asks).
    explicit KeyringStore(QString service = QStringLiteral("Kwantel"),
                          std::chrono::milliseconds timeout = std::chrono::seconds(60));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

  private:
    QString service_;
    std::chrono::milliseconds timeout_;
};

} // namespace kwantel::host
