#pragma once
// Start-up measurement, used by scripts/measure-startup. With
// KWANTEL_MEASURE=1 a program prints "first-frame-ms N" once its window has
// been exposed and painted, then "rss-kb N" a second later, and quits.
// Kept free of the app so that a bare Qt window can use it as well.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace kwantel::host::startup {

inline bool enabled() {
    return qEnvironmentVariable("KWANTEL_MEASURE") == QLatin1String("1");
}

// Milliseconds since the process began. The launcher may pass the moment it
// started the program (KWANTEL_MEASURE_T0_NS, nanoseconds of the wall
// clock); otherwise the kernel's start time of the process is used, which
// is only as fine as the clock tick.
using WallTime = struct ::timespec;

inline double sinceStartMs() {
    WallTime now{};
    bool ok = false;
    const qint64 t0 = qEnvironmentVariable("KWANTEL_MEASURE_T0_NS").toLongLong(&ok);
    if (ok && t0 > 0) {
        clock_gettime(CLOCK_REALTIME, &now);
        return double(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - t0) / 1e6;
    }
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces): state is field 3,
    // the start time field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double ticks = fields.at(19).toDouble();
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    return nowMs - ticks * 1000 / double(sysconf(_SC_CLK_TCK));
}

// The resident memory of the process in kB (VmRSS), or -1.
inline qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class Probe : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                seen_ = true;
                // Runs after the expose has been handled, that is after the
                // first paint went to the screen.
                QTimer::singleShot(0, this, [] {
                    std::printf("first-frame-ms %.1f\n", sinceStartMs());
                    std::fflush(stdout);
                    QTimer::singleShot(1000, [] {
                        std::printf("rss-kb %lld\n", static_cast<long long>(residentKb()));
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    });
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

// Call before the window is shown.
inline void watch(QWidget& window) {
    if (!enabled())
        return;
    window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle)
        return;
    handle->installEventFilter(new Probe(handle));
    // A window that never shows ends the measurement too.
    QTimer::singleShot(20000, [] {
        std::printf("first-frame-ms none\n");
        std::fflush(stdout);
        QCoreApplication::exit(1);
    });
}

} // namespace kwantel::host::startup
