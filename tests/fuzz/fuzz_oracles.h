#pragma once
// What the fuzzing run watches besides crashes: a GUI thread that stops
// handling events, and files written where the program should not write.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace fuzzoracle {

// A heartbeat timer on the GUI thread and a thread that checks it: when the
// GUI thread handles no event for longer than `limitMs` while screens run,
// the run fails, naming the screen and the seed. The fuzzer's own work on
// the GUI thread (the stand-in service answering, mutating, growing answers)
// is not measured: it is wrapped in a `Paused` scope.
class Watchdog {
  public:
    Watchdog(int limitMs, quint32 seed) : limitMs_(limitMs), seed_(seed), gui_(pthread_self()) {
        // Asked by the checker, the GUI thread prints where it is stuck.
        std::signal(SIGUSR2, [](int) {
            void* frames[64];
            const char heading[] = "the GUI thread is here:\n";
            (void)!write(2, heading, sizeof heading - 1);
            backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
        });
        beat();
        heart_.setTimerType(Qt::PreciseTimer);
        heart_.setInterval(20);
        QObject::connect(&heart_, &QTimer::timeout, [this] { beat(); });
        heart_.start();
        checker_ = std::thread([this] { check(); });
    }
    ~Watchdog() {
        stop_ = true;
        checker_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Measured while a screen runs (from its building to its closing).
    void arm() {
        beat();
        armed_ = true;
    }
    void disarm() { armed_ = false; }
    void setActivity(std::string what) {
        std::lock_guard lock(activityLock_);
        activity_ = std::move(what);
    }
    qint64 longestMs() const { return longest_; }
    // Whether a pause past the limit is only reported (while looking into one).
    void setGoOn(bool goOn) { goOn_ = goOn; }
    // Has the GUI thread print where it is, and gives it time to.
    void dumpGuiStack() {
        pthread_kill(gui_, SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The longest pause since the last call.
    qint64 takeRoundLongest() { return roundLongest_.exchange(0); }

    // The fuzzer's own work: not counted as the GUI thread being blocked.
    class Paused {
      public:
        explicit Paused(Watchdog* dog) : dog_(dog) {
            if (dog_)
                ++dog_->paused_;
        }
        ~Paused() {
            if (dog_) {
                dog_->beat();
                --dog_->paused_;
            }
        }
        Paused(const Paused&) = delete;
        Paused& operator=(const Paused&) = delete;

      private:
        Watchdog* dog_;
    };

  private:
    static qint64 nowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void beat() { last_ = nowMs(); }
    void check() {
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (!armed_ || paused_ > 0)
                continue;
            const qint64 last = last_;
            if (paused_ > 0)
                continue;
            const qint64 stalled = nowMs() - last;
            if (stalled > longest_)
                longest_ = stalled;
            if (stalled > roundLongest_)
                roundLongest_ = stalled;
            if (stalled > limitMs_ && reported_ != last) {
                reported_ = last;
                std::string what;
                {
                    std::lock_guard lock(activityLock_);
                    what = activity_;
                }
                std::fprintf(stderr,
                             "the GUI thread handled no event for %lld ms (limit %d ms) during: %s "
                             "(repeat with KWANTEL_FUZZ_SEED=%u)\n",
                             static_cast<long long>(stalled), limitMs_, what.c_str(), seed_);
                std::fflush(stderr);
                dumpGuiStack();
                if (!goOn_)
                    std::abort();
            }
        }
    }

    const int limitMs_;
    const quint32 seed_;
    QTimer heart_;
    std::thread checker_;
    std::atomic<qint64> last_{0};
    const pthread_t gui_;
    std::atomic<qint64> longest_{0};
    std::atomic<qint64> roundLongest_{0};
    std::atomic<int> paused_{0};
    std::atomic<bool> armed_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> goOn_{false};
    qint64 reported_ = -1;
    std::mutex activityLock_;
    std::string activity_ = "start";
};

// Every file below `root`, as paths relative to it.
inline QSet<QString> filesBelow(const QString& root) {
    QSet<QString> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(QDir(root).relativeFilePath(it.next()));
    return out;
}

// Whether `path` lies inside `folder` (both made absolute and clean).
inline bool inside(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString p = QDir::cleanPath(QDir(path).absolutePath());
    const QString f = QDir::cleanPath(QDir(folder).absolutePath());
    return p.startsWith(f + QLatin1Char('/'));
}

} // namespace fuzzoracle
