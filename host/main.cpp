// The Kwantel desktop program: one window per user, the desktop services,
// and the app inside the window.
#include "core/entry.h"
#include "plugins.h"
#include "single_instance.h"
#ifdef KWANTEL_MEASURE_BUILD
#include "startup_probe.h"
#endif
#include "window.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kwantel"));
    QApplication::setOrganizationName(QStringLiteral("Kwantel"));
    QApplication::setApplicationVersion(QStringLiteral(KWANTEL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("kwantel"));

    using namespace kwantel;

    // A program already running takes the link (or just comes to the front).
    const std::optional<QUrl> link = host::SingleInstance::startLink(QApplication::arguments());
    host::SingleInstance instance(host::SingleInstance::defaultServerName());
    if (instance.forward(link))
        return 0;
    // Without a listening socket the program still works, only alone.
    instance.listen();

    pinToolkitLocale();
    applyStyle(app);
    platform::Registry& registry = platform::registry();
    host::registerPlugins(registry);
    if (link)
        registry.appLinks().setInitialLink(*link);

    int code = 0;
    {
        host::MainWindow window([](QMainWindow& w) { runEntry(w); });
        QObject::connect(&instance, &host::SingleInstance::linkReceived, &window,
                         [](const QUrl& url) { platform::registry().appLinks().deliver(url); });
        QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                         &host::MainWindow::bringToFront);
#ifdef KWANTEL_MEASURE_BUILD
        host::startup::watch(window);
#endif
        window.show();
        code = QApplication::exec();
    }
    // The services go while the application object still exists.
    registry.reset();
    return code;
}
