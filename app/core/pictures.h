#pragma once
// Decoding pictures that come from outside (a served document, a photo the
// user picked): only PNG and JPEG, told apart by their first bytes, and only
// within a pixel budget, so a small file that claims a huge picture is
// refused before anything is allocated. Safe on a worker thread; call it
// through onWorker (core/worker.h), never on the GUI thread.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace kwantel::pictures {

// The most pixels a picture may decode to.
inline constexpr qint64 kMaxPicturePixels = 60'000'000;

enum class Refusal {
    none,
    notPngOrJpeg, // neither PNG nor JPEG by its first bytes (an SVG, a text)
    tooLarge,     // more than kMaxPicturePixels
    unreadable,   // cut short, broken, or the file cannot be opened
};

struct Decoded {
    // On white (a picture without a background stands on paper); null
    // when refused.
    QImage image;
    Refusal refusal = Refusal::none;
};

Decoded decodePicture(const QString& path);
Decoded decodePicture(const QByteArray& bytes);

// `image` drawn on white: a page or photo without a background of its own
// stands on paper, not on whatever lies behind it.
QImage onWhite(const QImage& image);

} // namespace kwantel::pictures
