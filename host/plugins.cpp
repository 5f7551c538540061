/*
 * Answers the small desktop services by handing them to Qt and fills the registry with an
 * implementation for each service. The registry receives each object as a unique_ptr, and main
 * registers them before it creates the window, which can then rely on them.
 */
#include "plugins.h"

#include "files.h"
#include "pdf_pages.h"
#include "secure_store.h"
#include "share_sheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSysInfo>

namespace kwantel::host {

// Names the operating system, not the machine; systemVersion() below gives the kernel's version.
QString SystemDeviceInfo::model() const {
    return QSysInfo::prettyProductName();
}
QString SystemDeviceInfo::systemVersion() const {
    return QSysInfo::kernelVersion();
}

QString BuildPackageInfo::appName() const {
    return QStringLiteral("Kwantel");
}
QString BuildPackageInfo::version() const {
    return QStringLiteral(KWANTEL_VERSION);
}

bool DesktopUrlLauncher::open(const QUrl& url, Mode) {
    // An address without a scheme, such as "example.com/a", counts as relative and is refused
    // before the desktop sees it.
    if (!url.isValid() || url.isRelative())
        return false;
    return QDesktopServices::openUrl(url);
}

void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}
QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void registerPlugins(platform::Registry& registry) {
    registry.registerAppLinks(std::make_unique<platform::AppLinks>());
    registry.registerDeviceInfo(std::make_unique<SystemDeviceInfo>());
    registry.registerFilePicker(std::make_unique<DialogFilePicker>());
    registry.registerFilePanels(std::make_unique<DialogFilePanels>());
    registry.registerSecureStore(std::make_unique<KeyringStore>());
    // NotOffered implements three interfaces, but each registration gets its own object because
    // each unique_ptr is a sole owner.
    registry.registerGoogleSignIn(std::make_unique<NotOffered>());
    registry.registerPackageInfo(std::make_unique<BuildPackageInfo>());
    registry.registerPdfRasterizer(std::make_unique<PdfPages>());
    registry.registerShareSheet(std::make_unique<DialogShareSheet>());
    registry.registerAppleSignIn(std::make_unique<NotOffered>());
    registry.registerUrlLauncher(std::make_unique<DesktopUrlLauncher>());
    registry.registerClipboard(std::make_unique<SystemClipboard>());
    registry.registerImagePicker(std::make_unique<DialogImagePicker>());
    registry.registerPasskeyAuthenticator(std::make_unique<NotOffered>());
}

} // namespace kwantel::host
