/*
 * Sizes and places the main window and carries its geometry from one run to the next. The
 * constructor fills the window, gives it a default size and a centred place, then lets a stored
 * geometry override both. Closing the window and quitting the application both write back through
 * saveWindowGeometry, under the key the constructor reads.
 */
#include "window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace kwantel::host {

namespace {
QString geometryKey() {
    return QString::fromLatin1(kGeometryName) + QStringLiteral("/geometry");
}

std::optional<QRect> primaryAvailableGeometry() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}
} // namespace

QSize contentSize(std::optional<QRect> availableGeometry) {
    const QRect frame = availableGeometry.value_or(kFallbackFrame);
    // On a usable area of 1366 x 768 this gives 1320 x 728: the cap decides the width, the margin
    // the height.
    return {std::min(frame.width() - 40, kLargestContentSize.width()),
            std::min(frame.height() - 40, kLargestContentSize.height())};
}

QPoint centredPosition(const QRect& frame, const QSize& size) {
    return {frame.x() + (frame.width() - size.width()) / 2, frame.y() + (frame.height() - size.height()) / 2};
}

MainWindow::MainWindow(std::function<void(QMainWindow&)> fillContent, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QString::fromLatin1(kGeometryName));
    if (fillContent)
        fillContent(*this);

    const std::optional<QRect> available = primaryAvailableGeometry();
    resize(contentSize(available));
    // On 1024 x 768 the size so far is 984 x 728, and this widens it to 1040.
    setMinimumSize(kMinimumWindowSize);
    setWindowTitle(QStringLiteral("Kwantel"));
    // The minimum may have grown the window: centre what is really there.
    move(centredPosition(available.value_or(kFallbackFrame), size()));

    const QSettings settings;
    const QByteArray saved = settings.value(geometryKey()).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);

    // A quit that does not close the window keeps its place too.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // A window closed earlier was already saved by closeEvent.
        if (isVisible())
            saveWindowGeometry();
    });
}

void MainWindow::bringToFront() {
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveWindowGeometry();
    QMainWindow::closeEvent(event);
}

void MainWindow::saveWindowGeometry() {
    QSettings settings;
    settings.setValue(geometryKey(), saveGeometry());
}

} // namespace kwantel::host
