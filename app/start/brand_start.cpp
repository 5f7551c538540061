/*
 * Decodes the splash mark once, lays it on the brand colour and paints the result behind a delayed
 * spinner. One shared mark goes from idle to decoding to settled: starting it sets off both a
 * decode and a time cap, and the first to report back settles it. Settling stores the images
 * before signalling, which repaints the splash and resumes a waiting preload. Painting reads that
 * shared mark, so the widget and the cross-fade draw the same picture.
 */
#include "start/brand_start.h"

#include "core/async.h"
#include "core/widgets.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kwantel {

namespace brand {

namespace {
const QColor kBrandColour(0x0B, 0x5D, 0x4B);

Scheduler& scheduler() {
    static Scheduler current;
    return current;
}

Decoder& decoder() {
    static Decoder current;
    return current;
}

// The read runs on a pool thread, but the result is queued to the application object, so `done`
// touches the mark's state on the GUI thread without a lock.
void decodeOnWorker(QSize size, std::function<void(QImage)> done) {
    QThreadPool::globalInstance()->start([size, done = std::move(done)]() mutable {
        QImageReader reader(QStringLiteral(":/assets/brand/splash_mark.png"));
        reader.setScaledSize(size);
        QImage image = reader.read();
        // A null image skips the conversion but is still delivered, so a failed read ends the wait
        // before the cap.
        if (!image.isNull())
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QMetaObject::invokeMethod(
            qApp, [done = std::move(done), image = std::move(image)] { done(image); }, Qt::QueuedConnection);
    });
}
} // namespace

void setScheduler(Scheduler s) {
    scheduler() = std::move(s);
}

void schedule(int ms, QObject* context, std::function<void()> action) {
    if (scheduler()) {
        scheduler()(ms, context, std::move(action));
        return;
    }
    QTimer::singleShot(ms, context, std::move(action));
}

void setDecoder(Decoder d) {
    decoder() = std::move(d);
}

Mark& Mark::instance() {
    static Mark mark;
    return mark;
}

void Mark::start() {
    if (state_ != State::idle)
        return;
    state_ = State::decoding;
    const int generation = generation_;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Adding 0.5 rounds to the nearest pixel: at ratio 1.1, 316.8 becomes 317 instead of 316.
    const int pixels = int(kMarkSize * ratio + 0.5);
    auto done = [this, generation, ratio](QImage image) {
        // The state alone is not enough: after a reset and a new start it is decoding again, and
        // only the generation tells the old result apart.
        if (generation != generation_ || state_ != State::decoding)
            return; // too late, or forgotten meanwhile
        image.setDevicePixelRatio(ratio);
        settle(std::move(image));
    };
    schedule(kMarkCapMs, this, [this, generation] {
        if (generation == generation_ && state_ == State::decoding)
            settle({});
    });
    if (decoder())
        decoder()(QSize(pixels, pixels), done);
    else
        decodeOnWorker(QSize(pixels, pixels), done);
}

void Mark::reset() {
    ++generation_;
    image_ = {};
    onBrand_ = {};
    state_ = State::idle;
}

void Mark::settle(QImage image) {
    image_ = std::move(image);
    onBrand_ = {};
    if (!image_.isNull()) {
        onBrand_ = QImage(image_.size(), QImage::Format_ARGB32_Premultiplied);
        // With equal ratios, drawing at 0, 0 copies the mark pixel for pixel instead of scaling
        // it.
        onBrand_.setDevicePixelRatio(image_.devicePixelRatio());
        onBrand_.fill(kBrandColour);
        QPainter p(&onBrand_);
        p.drawImage(0, 0, image_);
    }
    state_ = State::settled;
    Q_EMIT settledChanged();
}

} // namespace brand

Task<> preloadBrandMark() {
    brand::Mark& mark = brand::Mark::instance();
    mark.start();
    // A replaced decoder may settle the mark inside start(); the signal has then already gone, and
    // waiting for it would never end.
    if (mark.settled())
        co_return;
    Completer<bool> ready;
    // Shared because the lambda needs the handle that connect() only returns after the lambda is
    // made.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&mark, &brand::Mark::settledChanged, &mark, [ready, connection]() mutable {
        QObject::disconnect(*connection);
        ready.complete(true);
    });
    co_await ready;
}

BrandStart::BrandStart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brandStart"));
    setAccessibleName(QStringLiteral("Kwantel"));
    // Everything of the splash is painted here: the first frame shows the
    // brand colour, and the mark as soon as it is there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    spinner_ = new Spinner(this, 22, QColor(255, 255, 255, 179));
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(72 - 11);
    spinner_->setVisible(false);

    brand::Mark& mark = brand::Mark::instance();
    connect(&mark, &brand::Mark::settledChanged, this, [this] { update(); });
    mark.start();

    // Only when start-up takes a while: after 700 ms, fading in over 300 ms.
    // Gone with the splash, the timer does nothing.
    brand::schedule(brand::kSpinnerDelayMs, this, [this] {
        // The effect starts at opacity 0 before the spinner is shown, so it never flashes at full
        // strength.
        auto* effect = new QGraphicsOpacityEffect(spinner_);
        effect->setOpacity(0);
        spinner_->setGraphicsEffect(effect);
        spinner_->setVisible(true);
        auto* fade = new QPropertyAnimation(effect, "opacity", spinner_);
        fade->setDuration(brand::kSpinnerFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

bool BrandStart::spinnerVisible() const {
    // Also false while the splash itself is hidden, even after the delay.
    return spinner_->isVisible();
}

bool BrandStart::markShown() const {
    return !brand::Mark::instance().image().isNull();
}

void BrandStart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSplash(p, rect());
}

void BrandStart::paintSplash(QPainter& p, const QRect& area) {
    // Every pixel is painted once, so that the splash fades out evenly when
    // the cross-fade paints it at a lower opacity.
    const QImage& mark = brand::Mark::instance().onBrand();
    if (mark.isNull()) {
        p.fillRect(area, brand::kBrandColour);
        return;
    }
    // Centred, 288 square, smaller only when the splash is.
    const int edge = std::min({brand::kMarkSize, area.width(), area.height()});
    QRect target(0, 0, edge, edge);
    target.moveCenter(area.center());
    // The clip must be undone before the mark is drawn, as it leaves out exactly the mark's
    // square. In an area of 820 by 600, the fill covers 266 pixels on either side and 156 above
    // and below.
    p.save();
    p.setClipRegion(QRegion(area).subtracted(target));
    p.fillRect(area, brand::kBrandColour);
    p.restore();
    p.setRenderHint(QPainter::SmoothPixmapTransform, edge != brand::kMarkSize);
    p.drawImage(target, mark);
}

} // namespace kwantel
