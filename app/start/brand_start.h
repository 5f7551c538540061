#pragma once
// The splash: the brand colour from the first frame, the mark as soon as it
// is decoded, and a spinner that appears when start-up takes longer than a
// moment. Nothing holds the window back while the mark is decoded.
#include "core/task.h"
#include <QImage>
#include <QObject>
#include <QRect>
#include <QWidget>

#include <functional>

class QPainter;

namespace kwantel {

namespace brand {
// Runs `action` after `ms` unless `context` is gone by then. A single-shot
// QTimer by default; tests put their own clock here. Empty restores it.
using Scheduler = std::function<void(int ms, QObject* context, std::function<void()> action)>;
void setScheduler(Scheduler scheduler);
void schedule(int ms, QObject* context, std::function<void()> action);

// Decodes the mark at `size` device pixels and calls `done` with it on the
// GUI thread (a null image when decoding failed). Runs on a worker thread by
// default; tests replace it. Empty restores it.
using Decoder = std::function<void(QSize size, std::function<void(QImage)> done)>;
void setDecoder(Decoder decoder);

// The splash mark's edge in logical pixels.
constexpr int kMarkSize = 288;
// How long the splash waits for its mark; a mark decoded later is not shown.
constexpr int kMarkCapMs = 1000;
// When the spinner appears, and how long it takes to fade in.
constexpr int kSpinnerDelayMs = 700;
constexpr int kSpinnerFadeMs = 300;

// The splash mark and whether waiting for it is over.
class Mark : public QObject {
    Q_OBJECT
  public:
    static Mark& instance();
    // Empty until decoded, and when decoding failed or came after the cap.
    const QImage& image() const { return image_; }
    // The same laid on the brand colour, every pixel opaque.
    const QImage& onBrand() const { return onBrand_; }
    bool settled() const { return state_ == State::settled; }
    // Starts decoding once; later calls do nothing.
    void start();
    // Forgets the mark, so that the next start decodes again (tests).
    void reset();

  Q_SIGNALS:
    // The wait is over: the mark was decoded, failed or took too long.
    void settledChanged();

  private:
    enum class State { idle, decoding, settled };
    void settle(QImage image);

    QImage image_;
    QImage onBrand_;
    State state_ = State::idle;
    int generation_ = 0;
};
} // namespace brand

// Starts decoding the splash mark; completes when it is decoded, when
// decoding failed, or after one second, whichever comes first.
Task<> preloadBrandMark();

class BrandStart : public QWidget {
    Q_OBJECT
  public:
    explicit BrandStart(QWidget* parent = nullptr);
    bool spinnerVisible() const;
    // Whether the mark is part of what the splash paints.
    bool markShown() const;
    // What the splash shows, painted into `area` (the cross-fade out of the
    // splash paints it again at each step, with no picture of the window).
    static void paintSplash(QPainter& p, const QRect& area);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    class Spinner* spinner_;
};

} // namespace kwantel
