/*
 * Draws the app's icons at the screen's pixel density and keeps the results in memory. A named
 * line drawing is wrapped into an SVG, rasterised in black and then recoloured, so one drawing
 * serves every colour. The icon and disclosure helpers build on that cached pixmap, while the app
 * icon comes from a bundled PNG with its own cache. A name or image that can't be drawn gives a
 * transparent pixmap of the requested size rather than an error. The caches are static and have no
 * lock, and they hold QPixmap, so calls belong on the GUI thread.
 */
#include "core/icons.h"

#include "core/l10n.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <unordered_map>

namespace kwantel::icons {

namespace {

// 24 by 24 line drawings: stroked, not filled.
const std::unordered_map<std::string, const char*>& drawings() {
    // Built on the first call and kept for the whole run, so iterators and references into it stay
    // valid between calls. Each value is only the inner part of an SVG: its coordinates must fit
    // the 24 by 24 view box, and stroke, width and line caps come from the group that render()
    // puts around it.
    static const std::unordered_map<std::string, const char*> all = {
        {"dashboard",
         R"(<rect x="3" y="3" width="8" height="10" rx="1.5"/><rect x="13" y="3" width="8" height="6" rx="1.5"/><rect x="13" y="11" width="8" height="10" rx="1.5"/><rect x="3" y="15" width="8" height="6" rx="1.5"/>)"},
        {"receipt",
         R"(<path d="M6 3h12v18l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z"/><path d="M9 8h6M9 12h6M9 16h4"/>)"},
        {"pos",
         R"(<rect x="4" y="10" width="16" height="10" rx="1.5"/><path d="M7 10V5h10v5M9 14h2M13 14h2M9 17h2M13 17h2"/>)"},
        {"bank", R"(<path d="M3 9l9-5 9 5M4 9h16M6 9v8M10 9v8M14 9v8M18 9v8M3 20h18"/>)"},
        {"book",
         R"(<path d="M12 6c-2-1.5-5-2-8-2v14c3 0 6 .5 8 2 2-1.5 5-2 8-2V4c-3 0-6 .5-8 2zM12 6v14"/>)"},
        {"list",
         R"(<path d="M9 6h11M9 12h11M9 18h11"/><circle cx="5" cy="6" r="1"/><circle cx="5" cy="12" r="1"/><circle cx="5" cy="18" r="1"/>)"},
        {"calendar",
         R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)"},
        {"search", R"(<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5.5 5.5"/>)"},
        {"trend", R"(<path d="M3 17l6-6 4 4 8-8M15 7h6v6"/>)"},
        {"scale",
         R"(<path d="M12 4v16M7 20h10M5 7h14"/><path d="M5 7l-3 6a3 3 0 0 0 6 0zM19 7l-3 6a3 3 0 0 0 6 0z"/>)"},
        {"percent",
         R"(<path d="M19 5L5 19"/><circle cx="7" cy="7" r="2.5"/><circle cx="17" cy="17" r="2.5"/>)"},
        {"sparkles",
         R"(<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z"/><path d="M18 14l.8 2.2L21 17l-2.2.8L18 20l-.8-2.2L15 17l2.2-.8z"/>)"},
        {"forum", R"(<path d="M4 5h11v8H8l-4 3z"/><path d="M15 9h5v9l-3-2.5h-6V13"/>)"},
        {"archive", R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M5 9v10h14V9M10 13h4"/>)"},
        {"chat", R"(<path d="M4 5h16v11H9l-5 4z"/><path d="M8 9h8M8 12h5"/>)"},
        {"badge",
         R"(<rect x="4" y="6" width="16" height="14" rx="2"/><path d="M9 6V4h6v2"/><circle cx="12" cy="11.5" r="2.5"/><path d="M8 18c.8-2 2.2-3 4-3s3.2 1 4 3"/>)"},
        {"group",
         R"(<circle cx="9" cy="8" r="3"/><path d="M3 20c0-3.5 2.7-6 6-6s6 2.5 6 6"/><circle cx="17" cy="9" r="2.5"/><path d="M16 14c3 0 5 2.2 5 5"/>)"},
        {"folder",
         R"(<path d="M3 6a1 1 0 0 1 1-1h5l2 2h9a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/>)"},
        {"folder-copy",
         R"(<path d="M7 8a1 1 0 0 1 1-1h4l2 2h6a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H8a1 1 0 0 1-1-1z"/><path d="M4 16V6a1 1 0 0 1 1-1h4l1.5 1.5"/>)"},
        {"house", R"(<path d="M3 11l9-7 9 7M5 9.5V20h14V9.5"/><rect x="9" y="13" width="6" height="7"/>)"},
        {"link",
         R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>)"},
        {"account",
         R"(<circle cx="12" cy="12" r="9"/><circle cx="12" cy="10" r="3"/><path d="M6.5 18.5c1.2-2.2 3.2-3.5 5.5-3.5s4.3 1.3 5.5 3.5"/>)"},
        {"refresh", R"(<path d="M20 11a8 8 0 1 0-2.3 5.7"/><path d="M20 4v7h-7"/>)"},
        {"camera",
         R"(<path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z"/><circle cx="12" cy="13.5" r="3.5"/>)"},
        {"image",
         R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="8.5" cy="9.5" r="1.8"/><path d="M3.5 18l6-5.5 3.5 3 3-3 4.5 4.5"/>)"},
        {"help",
         R"(<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 0 1 5 0c0 1.8-2.5 2-2.5 4M12 17v.5"/>)"},
        {"send", R"(<path d="M4 4l17 8-17 8 3-8z"/><path d="M7 12h6"/>)"},
        {"arrow", R"(<path d="M4 12h16M14 6l6 6-6 6"/>)"},
        {"arrow-back", R"(<path d="M20 12H4M10 6l-6 6 6 6"/>)"},
        {"check", R"(<path d="M5 12.5l4.5 4.5L19 7"/>)"},
        {"document", R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>)"},
        {"agreement", R"(<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 14l2 2 4-4"/>)"},
        {"scanner",
         R"(<path d="M4 8V5a1 1 0 0 1 1-1h3M16 4h3a1 1 0 0 1 1 1v3M20 16v3a1 1 0 0 1-1 1h-3M8 20H5a1 1 0 0 1-1-1v-3M4 12h16"/>)"},
        {"verified", R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5-6"/>)"},
        {"circle", R"(<circle cx="12" cy="12" r="9"/>)"},
        {"pending", R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)"},
        {"hourglass",
         R"(<path d="M6 3h12M6 21h12M7 3c0 5 10 6 10 9s-10 4-10 9M17 3c0 5-10 6-10 9s10 4 10 9"/>)"},
        {"eye",
         R"(<path d="M2 12s3.6-6.5 10-6.5S22 12 22 12s-3.6 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"},
        {"replay", R"(<path d="M4 12a8 8 0 1 0 2.3-5.7"/><path d="M4 4v5h5"/>)"},
        {"person-add",
         R"(<circle cx="10" cy="8" r="3.5"/><path d="M3 20c0-3.8 3.1-6.5 7-6.5 1.6 0 3 .4 4.2 1.2M18 14v6M15 17h6"/>)"},
        {"close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"},
        {"info", R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>)"},
        {"wallet",
         R"(<path d="M4 7h15a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V6a2 2 0 0 1 2-2h11v3"/><path d="M20 11h-4a2 2 0 0 0 0 4h4"/>)"},
        {"coins",
         R"(<ellipse cx="12" cy="6" rx="7" ry="2.5"/><path d="M5 6v4c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5V6M5 10v4c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5v-4M5 14v4c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5v-4"/>)"},
        {"download", R"(<path d="M12 4v11M7 10l5 5 5-5M5 20h14"/>)"},
        {"fingerprint",
         R"(<path d="M6 10a6 6 0 0 1 12 0v3M9 20c1-2 1.5-4 1.5-7v-1.5a1.5 1.5 0 0 1 3 0V13c0 3-.5 5-1.5 7M15 19c.8-1.8 1.2-3.7 1.2-6M7.5 17c.6-1.3 1-2.5 1-4v-3"/>)"},
        {"lock",
         R"(<rect x="5" y="10" width="14" height="10" rx="2"/><path d="M8 10V7a4 4 0 0 1 8 0v3M12 14v2.5"/>)"},
        {"logout", R"(<path d="M10 4H5a1 1 0 0 0-1 1v14a1 1 0 0 0 1 1h5M15 8l4 4-4 4M9 12h10"/>)"},
        {"delete", R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>)"},
        {"office",
         R"(<rect x="5" y="3" width="14" height="18" rx="1"/><path d="M9 7h2M13 7h2M9 11h2M13 11h2M9 15h2M13 15h2M11 21v-3h2v3"/>)"},
        {"shield", R"(<path d="M12 3l8 3v6c0 4.5-3.3 8-8 9-4.7-1-8-4.5-8-9V6z"/>)"},
        {"security",
         R"(<path d="M12 3l8 3v6c0 4.5-3.3 8-8 9-4.7-1-8-4.5-8-9V6z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"},
        {"mail", R"(<rect x="3" y="5" width="18" height="14" rx="1.5"/><path d="M3.5 6l8.5 7 8.5-7"/>)"},
        {"globe",
         R"(<circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="4" ry="9"/><path d="M3 12h18M4.5 7.5h15M4.5 16.5h15"/>)"},
        {"chevron", R"(<path d="M9 6l6 6-6 6"/>)"},
    };
    return all;
}

// Turns one drawing into a square image of the given number of device pixels. The black stroke is
// only a placeholder: pixmap() uses the alpha of the result and replaces the colour.
QImage render(const char* body, int pixels) {
    QByteArray svg = QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" height=\"24\">"
        "<g fill=\"none\" stroke=\"#000\" stroke-width=\"1.8\" stroke-linecap=\"round\" "
        "stroke-linejoin=\"round\">");
    svg += body;
    svg += "</g></svg>";
    // The buffer reads straight from svg, so the text must be complete before this point and must
    // outlive the reader.
    QBuffer buffer(&svg);
    buffer.open(QIODevice::ReadOnly);
    // Reading this format depends on Qt's SVG image plugin. If it can't be loaded, read() returns
    // a null image and the fallback below applies.
    QImageReader reader(&buffer, "svg");
    // Set before reading, so that the vector shapes are rasterised at the final size and not
    // enlarged from 24 pixels afterwards.
    reader.setScaledSize(QSize(pixels, pixels));
    QImage image = reader.read();
    // Callers paint on the result, and QPainter can't work on a null image, so a failed read
    // becomes a transparent image of the same size.
    if (image.isNull()) {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Falls back to 1.0 while there is no application object.
qreal ratio() {
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

} // namespace

// Returns the named drawing in one colour, with size in logical pixels. The first request renders
// it and later ones get the cached copy.
QPixmap pixmap(const QString& name, const QColor& color, int size) {
    static QHash<QString, QPixmap> cache;
    const qreal dpr = ratio();
    // Everything that changes the pixels is in the key, including the alpha of the colour. For
    // example, "eye" in opaque black at size 18 and ratio 2 gives "eye/#ff000000/18/2". A changed
    // screen ratio therefore leads to a new rendering.
    const QString key = name + QLatin1Char('/') + color.name(QColor::HexArgb) + QLatin1Char('/') +
                        QString::number(size) + QLatin1Char('/') + QString::number(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // Rounds to the nearest device pixel: 18 at ratio 1.25 is 22.5 and becomes 23. The minimum of
    // 1 keeps a size of zero from giving an empty image that can't be painted on.
    const int pixels = std::max(1, int(size * dpr + 0.5));
    const auto found = drawings().find(name.toStdString());
    QImage image;
    // An unknown name gives a blank image, which is cached like any other, so a misspelt name
    // shows as an empty space.
    if (found == drawings().end()) {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        image = render(found->second, pixels);
        QPainter p(&image);
        // SourceIn keeps the image's alpha and takes the colour from the fill. Smooth stroke edges
        // stay smooth, the background stays transparent, and a translucent colour makes the
        // strokes translucent too.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap out = QPixmap::fromImage(image);
    // Makes 36 device pixels at ratio 2 show as 18 logical ones. It comes before the insert,
    // because the cache keeps its own copy that later changes to out would not reach.
    out.setDevicePixelRatio(dpr);
    cache.insert(key, out);
    return out;
}

// Only one pixmap is added, so Qt derives other modes, such as disabled, from it.
QIcon icon(const QString& name, const QColor& color, int size) {
    QIcon out;
    out.addPixmap(pixmap(name, color, size));
    return out;
}

// The chevron is drawn pointing right. Open turns it a quarter clockwise to point down, in either
// reading direction. Closed, it keeps pointing right, or is mirrored to point left in a
// right-to-left language.
QIcon disclosure(bool open) {
    const QPixmap arrow = pixmap(QStringLiteral("chevron"), kBrand, 18);
    QTransform turn;
    if (open)
        turn.rotate(90);
    else if (l10n::rightToLeft())
        turn.scale(-1, 1);
    // transformed() returns a new pixmap, so the cached chevron is unchanged. It also corrects the
    // shift that turning or mirroring about the origin would cause.
    return QIcon(arrow.transformed(turn, Qt::SmoothTransformation));
}

QPixmap appIcon(int size) {
    // Decoded and rounded once per size: the sign-in, the home bar and the
    // shell ask for it each time they are built. The source is not kept.
    static QHash<QString, QPixmap> cache;
    const qreal dpr = ratio();
    const QString key = QString::number(size) + QLatin1Char('/') + QString::number(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const int pixels = std::max(1, int(size * dpr + 0.5));
    QImageReader reader(QStringLiteral(":/assets/google-play-icon.png"));
    // Decodes straight to the target square, without keeping the proportions of a source that
    // isn't square.
    reader.setScaledSize(QSize(pixels, pixels));
    const QImage source = reader.read();
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // If the PNG can't be read, out stays transparent and is still cached, so the read is not
    // tried again for this size and ratio.
    if (!source.isNull()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The corner radius grows with the size: 100 pixels give a radius of 22. The clip must be
        // set before the image is drawn, and the corners outside it keep the transparent fill.
        clip.addRoundedRect(QRectF(0, 0, pixels, pixels), pixels * 0.22, pixels * 0.22);
        p.setClipPath(clip);
        p.drawImage(QRect(0, 0, pixels, pixels), source);
    }
    QPixmap pm = QPixmap::fromImage(out);
    pm.setDevicePixelRatio(dpr);
    cache.insert(key, pm);
    return pm;
}

} // namespace kwantel::icons
