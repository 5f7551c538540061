// The Kwantel desktop program: one window per user, the desktop services,
// and the app inside the window.
#include "core/temp_files.h"
#include "core/wheel_guard.h"
#include "plugins.h"
#include "single_instance.h"
#include "start/entry.h"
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

    // A program already running takes the link (or just comes to the front)
    // and this start ends; otherwise this one listens in its place. The
    // check does not hold up the event loop; the window follows its answer,
    // which for a start on its own comes in the loop's first round.
    const std::optional<QUrl> link = host::SingleInstance::startLink(QApplication::arguments());
    host::SingleInstance instance(host::SingleInstance::defaultServerName());
    platform::Registry& registry = platform::registry();
    std::unique_ptr<host::MainWindow> window;
    QObject::connect(&instance, &host::SingleInstance::decided, &app, [&](bool handedOver) {
        if (handedOver) {
            QCoreApplication::exit(0);
            return;
        }
        followToolkitLocale();
        applyStyle(app);
        // The wheel changes only a focused control, everywhere in the program.
        wheel::install();
        host::registerPlugins(registry);
        if (link)
            registry.appLinks().setInitialLink(*link);
        window = std::make_unique<host::MainWindow>([](QMainWindow& w) { runEntry(w); });
        QObject::connect(&instance, &host::SingleInstance::linkReceived, window.get(),
                         [](const QUrl& url) { platform::registry().appLinks().deliver(url); });
        QObject::connect(&instance, &host::SingleInstance::activationRequested, window.get(),
                         &host::MainWindow::bringToFront);
#ifdef KWANTEL_MEASURE_BUILD
        host::startup::watch(*window);
#endif
        window->show();
        // What earlier runs left behind in the private folder (a crash
        // keeps it from going at their end), cleared away from the window.
        temp_files::removeLeftoversLater();
    });
    instance.start(link);

    const int code = QApplication::exec();
    window.reset();
    // The services go while the application object still exists.
    registry.reset();
    return code;
}
