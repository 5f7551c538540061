#pragma once
// What every benchmark shares: one line per figure with its goal and whether
// the goal was met, medians of several runs, waiting on the event that ends
// a span (never a clock), the longest time the window's thread was held
// meanwhile, and the memory of this process.
//
// A figure line reads
//   FIGURE Class::figure: 812 ms; goal under 1000 ms: met
// and a missed goal makes the benchmark program end with a failure after
// every figure was printed (scripts/bench prints them all).
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QNetworkAccessManager;
class QWidget;
class QTimer;

namespace bench {

// Prints one figure with its goal (the figure is to stay under it) and
// counts a miss; gives whether the goal was met.
bool figure(const QString& name, double value, double goal, const QString& unit = QStringLiteral("ms"));
// How many figures of this program missed their goal so far.
int missed();

// The median of some values (the mean of the middle two of an even count).
double median(QList<double> values);
// Runs `run` (which gives the figure of one run) `times` times; the median.
template <typename Run> double medianOf(int times, Run run) {
    QList<double> values;
    for (int i = 0; i < times; ++i)
        values.append(run());
    return median(values);
}
// The time one call of `work` takes, in milliseconds.
template <typename Work> double timeMs(Work work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}
double msSince(const QElapsedTimer& clock);

// Handles events until `done` holds: the thread sleeps until the next event
// arrives and checks again after each. False when `timeoutMs` passed first.
bool until(const std::function<bool()>& done, int timeoutMs = 60000);

// Lays out what is pending and paints `window` now, as the next frame would.
void paintNow(QWidget* window);

// One run along a road: `start` starts it, it ends once `done` holds and
// `window` is painted. Its time in milliseconds and the longest hold of the
// window's thread on the way; `reached` is false when `done` never held.
struct Road {
    double ms = 0;
    double longestHoldMs = 0;
    bool reached = false;
};
Road road(const std::function<void()>& start, const std::function<bool()>& done, QWidget* window);

// Scrolls `area` as a reader does: fifty pages down, a page at a time, then
// a drag of the bar to the end, to the top and to the middle. After each move it waits until `settled` holds
// (what the view shows is made) and paints `window`. Gives the longest hold of the window's thread over all
// of it, and the longest single move in `slowestMoveMs`.
double scrollHolds(QAbstractScrollArea* area, const std::function<bool()>& settled, QWidget* window,
                   double* slowestMoveMs = nullptr);

// A page of a long list as a user meets it, `runs` times: opened, from its
// creation until the first screenful is painted (`settled` holds for the
// page and `window` is painted), with the longest hold of the window's
// thread from the answer's arrival (`network`'s finished signal) until
// then; on the first run scrolled through (scrollHolds); then left (`back`)
// until the page is gone. Every figure is printed with its goal: the first
// screenful within 150 ms, no hold over 50 ms. `name` and `rows` name the
// page and its rows ("QuestionsPage", "3000 questions"). False when a step
// failed.
struct ListPage {
    QString name;
    QString rows;
    int runs = 5;
    QNetworkAccessManager* network = nullptr; // the page's client's
    QWidget* window = nullptr;
    std::function<QWidget*()> open;
    std::function<bool(QWidget* page)> settled;
    std::function<bool()> back;
    // The area the reader scrolls (the page's scrolling column by default).
    std::function<QAbstractScrollArea*(QWidget* page)> scrollArea;
    // The goal of the first screenful, where the whole answer is read
    // first and its size sets the time.
    double firstScreenfulGoalMs = 150;
};
bool listPage(const ListPage& list);

// The longest time the window's thread went without handling its events
// while the meter ran: a fine timer of the thread notes every gap between
// its ticks. What a user feels as a frozen window.
class StallMeter : public QObject {
  public:
    StallMeter();
    ~StallMeter() override;
    void start();
    void stop();
    // The longest gap in milliseconds (the tick itself included).
    double longestMs() const { return double(longest_) / 1e6; }

  private:
    QTimer* timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// A figure of this process from /proc/self/status ("VmRSS", "VmHWM") in
// bytes; nothing where the system has none.
std::optional<qint64> statusBytes(const QByteArray& field);
// Starts a new peak of this process (VmHWM) at its present size, the heap
// as the program left it (nothing is trimmed first); that size, or nothing
// where the peak cannot be reset.
std::optional<qint64> newPeak();

} // namespace bench
