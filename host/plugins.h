#pragma once
// The real desktop services of this program, registered at start.
#include "platform/platform.h"

namespace kwantel::host {

// Registers every desktop service in its fixed order: app links, device
// information, file picker, open and save panels, secure credential store,
// Google sign-in, package information, printing and PDF pages, share sheet,
// Sign in with Apple, URL launcher; then clipboard, image picker and the
// passkey authenticator.
void registerPlugins(platform::Registry& registry);

class SystemDeviceInfo final : public platform::DeviceInfo {
  public:
    QString model() const override;
    QString systemVersion() const override;
};

class BuildPackageInfo final : public platform::PackageInfo {
  public:
    QString appName() const override;
    QString version() const override;
};

// Every mode opens the desktop's own program for the address; there is no
// browser view inside the program.
class DesktopUrlLauncher final : public platform::UrlLauncher {
  public:
    bool open(const QUrl& url, Mode mode) override;
};

class SystemClipboard final : public platform::Clipboard {
  public:
    void setText(const QString& text) override;
    QString text() const override;
};

// Not offered on this desktop build.
class NotOffered final : public platform::GoogleSignIn,
                         public platform::AppleSignIn,
                         public platform::PasskeyAuthenticator {
  public:
    bool available() const override { return false; }
};

} // namespace kwantel::host
