/*
 * Times spans of work in a Qt window's thread, prints each figure against its goal and counts the
 * misses. Waits run the event loop, so the code under test, the time-out timers and the stall
 * meter's tick all share one thread, and a long piece of work shows up as a gap between ticks. A
 * span ends only after a forced paint, so its time includes what the user sees. The page benchmark
 * collects its runs first and prints its figures only once every step has succeeded. The process's
 * memory figures are read separately from /proc.
 */
#include "support/bench.h"

#include <cmath>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {
// One counter behind a reference: figure() raises it and missed() reads it.
int& missedFigures() {
    static int count = 0;
    return count;
}

// A figure or goal as printed: a ratio below one with two decimals (a goal
// of 0.25 never reads 0.3).
QString figureText(double value) {
    // Thus 812.4 prints as 812, 49.96 as 50.0 and 0.25 as 0.25. Only the text is rounded; the goal
    // is compared with the full value.
    if (value >= 100)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', std::abs(value) < 1 ? 2 : 1);
}
} // namespace

bool figure(const QString& name, double value, double goal, const QString& unit) {
    // A value equal to its goal is a miss.
    const bool met = value < goal;
    if (!met)
        ++missedFigures();
    const QString line = QStringLiteral("FIGURE %1: %2 %3; goal under %4 %3: %5")
                             .arg(name, figureText(value), unit, figureText(goal),
                                  met ? QStringLiteral("met") : QStringLiteral("MISSED"));
    // Straight to the output, whatever Qt's message rules leave out.
    std::fprintf(stdout, "%s\n", qPrintable(line));
    // Flushed per line, so the figures so far are out even if a later step crashes.
    std::fflush(stdout);
    return met;
}

int missed() {
    return missedFigures();
}

// Takes a copy, so sorting leaves the caller's order alone. For 4, 1, 3, 2 the middle two are 2
// and 3, which gives 2.5; an empty list gives 0.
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
    // The condition is tested before any event is handled, so one that already holds returns at
    // once.
    while (!done()) {
        if (guard.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Pending layouts go first, or the paint would show old geometry. repaint() paints before it
// returns, where update() would only schedule it, so a clock read afterwards includes the paint.
void paintNow(QWidget* window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

Road road(const std::function<void()>& start, const std::function<bool()>& done, QWidget* window) {
    Road out;
    StallMeter stall;
    QElapsedTimer clock;
    // The meter runs before start() is called, so work done inside that call counts as a hold too.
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

double scrollHolds(QAbstractScrollArea* area, const std::function<bool()>& settled, QWidget* window,
                   double* slowestMoveMs) {
    QScrollBar* bar = area->verticalScrollBar();
    double slowest = 0;
    StallMeter stall;
    stall.start();
    // One move is timed up to its paint; the pause of a frame that follows is not part of it.
    const auto move = [&](int to) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(to);
        until(settled);
        paintNow(window);
        slowest = std::max(slowest, msSince(clock));
        // A reader moves at most once a frame: the window handles its
        // events in between (and the meter sees them).
        bool frame = false;
        QTimer::singleShot(16, [&frame] { frame = true; });
        until([&frame] { return frame; });
    };
    // Fifty pages down, a page at a time; then a drag to the end, to the top
    // and to the middle.
    for (int page = 0; page < 50 && bar->value() < bar->maximum(); ++page)
        move(bar->value() + bar->pageStep());
    move(bar->maximum());
    move(0);
    move(bar->maximum() / 2);
    stall.stop();
    if (slowestMoveMs)
        *slowestMoveMs = slowest;
    return stall.longestMs();
}

// A missed goal does not make this false; it is only counted by figure(). False means that a step
// failed, and then none of the figures is printed.
bool listPage(const ListPage& list) {
    QList<double> firstPainted, closed;
    double longestHold = 0, scrollHold = 0, slowestScroll = 0;
    for (int run = 0; run < list.runs; ++run) {
        // The hold counts from the answer's arrival: a fake service before
        // it works in this thread.
        StallMeter stall;
        const QMetaObject::Connection started = QObject::connect(
            list.network, &QNetworkAccessManager::finished, &stall, [&stall] { stall.start(); },
            Qt::SingleShotConnection);
        QElapsedTimer clock;
        clock.start();
        QWidget* page = list.open();
        if (!until([&] { return list.settled(page); }))
            return false;
        paintNow(list.window);
        firstPainted.append(msSince(clock));
        stall.stop();
        // An answer that first arrives during the scroll or the leaving must not start the meter
        // again.
        QObject::disconnect(started);
        longestHold = std::max(longestHold, stall.longestMs());
        // Scrolled once only, after this run's opening has been measured, so that the scroll does
        // not count in it.
        if (run == 0) {
            auto* scroll = list.scrollArea
                               ? list.scrollArea(page)
                               : page->findChild<QAbstractScrollArea*>(QStringLiteral("pageScroll"));
            if (!scroll)
                return false;
            scrollHold = scrollHolds(
                scroll, [&] { return list.settled(page); }, list.window, &slowestScroll);
        }
        // Closed and gone before the next run starts its clock.
        const QPointer<QWidget> gone(page);
        QElapsedTimer closing;
        closing.start();
        if (!list.back())
            return false;
        // Objects handed to deleteLater() are deleted here and now, so their destruction falls
        // within the closing time. The guarded pointer then tells whether the page really went.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!gone.isNull())
            return false;
        closed.append(msSince(closing));
    }
    figure(QStringLiteral("%1::open %2, request to the first screenful painted (median of %3)")
               .arg(list.name, list.rows)
               .arg(list.runs),
           median(firstPainted), list.firstScreenfulGoalMs);
    figure(QStringLiteral("%1::open %2, longest hold of the window's thread from the answer until the rows "
                          "near the view are made (%3 runs)")
               .arg(list.name, list.rows)
               .arg(list.runs),
           longestHold, 50);
    figure(
        QStringLiteral("%1::scroll %2, longest hold of the window's thread (50 pages down, to the end, the "
                       "top, the middle)")
            .arg(list.name, list.rows),
        scrollHold, 50);
    // Printed for information: it has no goal and cannot count as a miss.
    qInfo("%s, %s: slowest scroll step to the painted view %.0f ms", qPrintable(list.name),
          qPrintable(list.rows), slowestScroll);
    figure(QStringLiteral("%1::leave %2, back to the page gone (median of %3)")
               .arg(list.name, list.rows)
               .arg(list.runs),
           median(closed), 50);
    return true;
}

// ---- the stall meter

namespace {
// The meter's tick: fine enough to see a held thread to the millisecond.
constexpr int kStallTickMs = 1;
} // namespace

StallMeter::StallMeter() : timer_(new QTimer(this)) {
    // Qt's default coarse timer may stray from its interval, which would blur gaps this small.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kStallTickMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        const qint64 now = clock_.nsecsElapsed();
        // With ticks at 2 ms and then 42 ms, the thread was held for about 40 ms. The values are
        // nanoseconds.
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    });
}

StallMeter::~StallMeter() = default;

void StallMeter::start() {
    // Clearing the old maximum lets one meter be started again; the first gap is measured from
    // this call.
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
            // A line "VmRSS: 1234 kB" leaves "1234", which becomes 1263616 bytes. A missing or
            // unreadable number gives nothing rather than zero.
            const qint64 kb = line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kb * 1024) : std::nullopt;
        }
    return std::nullopt;
}

std::optional<qint64> newPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return std::nullopt;
    // QFile buffers the byte, so closing is what hands it to the kernel, before the size is read.
    clear.close();
    return statusBytes("VmRSS");
}

} // namespace bench
