/*
 * Decodes the splash mark into one shared pixmap and builds the start-up widget that shows it. The
 * constructor takes the mark as it stands at that moment, so preloadBrandMark has to be awaited
 * before a BrandStart is made: a mark that arrives later does not reach a widget already built.
 */
#include "core/brand_start.h"

#include "core/async.h"
#include "core/widgets.h"

#include <QGraphicsOpacityEffect>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace kwantel {

namespace {
// A static inside the function is made at the first call, because a QPixmap must not be created
// before the application object.
QPixmap& markSlot() {
    static QPixmap mark;
    return mark;
}
} // namespace

const QPixmap& brandMark() { return markSlot(); }

QCoro::Task<> preloadBrandMark() {
    Completer<bool> ready;
    QTimer::singleShot(1000, [ready]() mutable { ready.complete(false); });
    // Decoding runs from the event loop so that the one-second cap can win.
    QTimer::singleShot(0, [ready]() mutable {
        QImageReader reader(QStringLiteral(":/assets/brand/splash_mark.png"));
        const QImage image = reader.read();
        // A decode that ends after the cap still fills the slot for later callers of brandMark().
        if (!image.isNull())
            markSlot() = QPixmap::fromImage(image);
        ready.complete(!image.isNull());
    });
    co_await ready;
}

BrandStart::BrandStart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brandStart"));
    setAccessibleName(QStringLiteral("Kwantel"));
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("splashMark"));
    mark->setAccessibleName(QStringLiteral("Kwantel"));
    mark->setAlignment(Qt::AlignCenter);
    if (!brandMark().isNull())
        mark->setPixmap(brandMark().scaled(288, 288, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The height is fixed even without a mark, so the spinner stands at the same place either way.
    mark->setFixedHeight(288);
    layout->addWidget(mark);
    layout->addStretch(1);
    spinner_ = new Spinner(this, 22, QColor(255, 255, 255, 179));
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(72 - 11);
    spinner_->setVisible(false);
    // Only when start-up takes a while: after 700 ms, fading in over 300 ms.
    QTimer::singleShot(700, this, [this] {
        // The timer is bound to this widget, so nothing runs if it is destroyed before the 700 ms
        // are over. Opacity goes to 0 before the spinner is made visible, or it would flash before
        // the fade.
        auto* effect = new QGraphicsOpacityEffect(spinner_);
        effect->setOpacity(0);
        spinner_->setGraphicsEffect(effect);
        spinner_->setVisible(true);
        auto* fade = new QPropertyAnimation(effect, "opacity", spinner_);
        fade->setDuration(300);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

bool BrandStart::spinnerVisible() const { return spinner_->isVisible(); }

void BrandStart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0B, 0x5D, 0x4B));
}

} // namespace kwantel
