/*
 * Decodes a picture from a path or from bytes already in memory: both overloads hand a device to
 * one routine, which checks signature and size before decoding and returns either an image on
 * white or a refusal.
 */
#include "core/pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace kwantel::pictures {

namespace {
Decoded decodePictureFrom(QIODevice& device) {
    // peek() leaves the bytes in the device, so the reader still starts at the signature.
    const QByteArray head = device.peek(8);
    QByteArray format;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        format = "png";
    else if (head.startsWith("\xff\xd8\xff"))
        format = "jpeg";
    else
        return {{}, Refusal::notPngOrJpeg};
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    // The limit is in megabytes and rounded up: 60,000,000 pixels at 4 bytes give 228 after the
    // division, plus 1 is 229, enough for a picture of exactly the maximum size.
    reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (!size.isValid())
        return {{}, Refusal::unreadable};
    if (qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {{}, Refusal::tooLarge};
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, Refusal::unreadable};
    return {onWhite(image), Refusal::none};
}
} // namespace

Decoded decodePicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, Refusal::unreadable};
    return decodePictureFrom(file);
}

Decoded decodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodePictureFrom(buffer);
}

QImage onWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    // Set before painting, so that the image covers the paper pixel for pixel.
    paper.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&paper);
    painter.drawImage(0, 0, image);
    painter.end();
    return paper;
}

} // namespace kwantel::pictures
