/*
 * Stretches the kept picture over the whole widget, and makes smaller copies of pictures that
 * exceed a given size.
 */
#include "documents/picture_canvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace kwantel::documents {

void PictureCanvas::setPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void PictureCanvas::paintEvent(QPaintEvent* event) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRegion(event->region());
    painter.drawImage(rect(), picture_);
}

QImage fittedCopy(const QImage& image, int maxWidth, int maxHeight) {
    if (image.isNull() || (image.width() <= maxWidth && image.height() <= maxHeight))
        return image;
    // The tighter limit decides: 4800x3000 within 2400x12000 gives min(0.5, 4) = 0.5, so
    // 2400x1500.
    const double scale = std::min(double(maxWidth) / image.width(), double(maxHeight) / image.height());
    // A very thin picture could round down to zero pixels, hence the floor of 1.
    const QSize size(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace kwantel::documents
