#include "support/bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

namespace {
int& missedFigures() {
    static int count = 0;
    return count;
}

QString figureText(double value) {
    return value >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'f', 1);
}
} // namespace

bool figure(const QString& name, double value, double goal, const QString& unit) {
    const bool met = value < goal;
    if (!met)
        ++missedFigures();
    const QString line = QStringLiteral("FIGURE %1: %2 %3; goal under %4 %3: %5")
                             .arg(name, figureText(value), unit, figureText(goal),
                                  met ? QStringLiteral("met") : QStringLiteral("MISSED"));
    // Straight to the output, whatever Qt's message rules leave out.
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
    return met;
}

int missed() {
    return missedFigures();
}

double median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

double msSince(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

bool until(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer guard;
    guard.start();
    // A timer of the time-out wakes the wait at the latest then.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(timeoutMs);
    while (!done()) {
        if (guard.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void paintNow(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

Road road(const std::function<void()>& start, const std::function<bool()>& done, QWidget* window) {
    Road out;
    StallMeter stall;
    QElapsedTimer clock;
    stall.start();
    clock.start();
    start();
    out.reached = until(done);
    paintNow(window);
    out.ms = msSince(clock);
    stall.stop();
    out.longestHoldMs = stall.longestMs();
    return out;
}

// ---- the stall meter

namespace {
// The meter's tick: fine enough to see a held thread to the millisecond.
constexpr int kStallTickMs = 1;
} // namespace

StallMeter::StallMeter() : timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kStallTickMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    });
}

StallMeter::~StallMeter() = default;

void StallMeter::start() {
    longest_ = 0;
    clock_.start();
    last_ = 0;
    timer_->start();
}

void StallMeter::stop() {
    // The span up to now counts as well: a thread held until the end.
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    timer_->stop();
}

// ---- memory

std::optional<qint64> statusBytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) {
            bool ok = false;
            const qint64 kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kb * 1024) : std::nullopt;
        }
    return std::nullopt;
}

std::optional<qint64> newPeak() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    clear.close();
    return statusBytes("VmRSS");
}

} // namespace bench
