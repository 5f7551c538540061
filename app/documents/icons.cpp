/*
 * Turns a glyph and a colour into a QIcon that is painted by code whenever Qt asks for it. icon()
 * gives QIcon a GlyphEngine, which chooses the colour for the icon's mode and the mirroring for
 * the layout direction and then calls paintGlyph(). Its pixmap() takes the same path onto a
 * transparent image. paintGlyph() also works directly on a caller's painter, and then the caller
 * decides on mirroring.
 */
#include "documents/icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kwantel::documents {

void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color, bool mirrored) {
    // Pen, brush and transform are changed below; the restore at the end gives the caller's
    // painter back as it was, so the switch must not return early.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Every glyph is drawn on a 24 by 24 grid.
    const qreal side = std::min(box.width(), box.height());
    // The glyph takes the shorter side and is centred on the longer one: a box of 48 by 24 at the
    // origin gives side 24 and a shift of 12 to the right.
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    if (mirrored) {
        // The shift must come before the flip. Together they map x to 24 - x, so the arrow's tip
        // at 20 lands at 4 and the glyph stays inside its grid.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    // The width is in grid units and scales along: 2 units become 4 pixels in a box of 48.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::spark: {
        QPainterPath star;
        star.moveTo(12, 2);
        star.cubicTo(12.8, 8.5, 15.5, 11.2, 22, 12);
        star.cubicTo(15.5, 12.8, 12.8, 15.5, 12, 22);
        star.cubicTo(11.2, 15.5, 8.5, 12.8, 2, 12);
        star.cubicTo(8.5, 11.2, 11.2, 8.5, 12, 2);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawPath(star);
        break;
    }
    case Glyph::help: {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QPainterPath q;
        q.moveTo(9.2, 9.3);
        q.cubicTo(9.4, 7.4, 10.7, 6.6, 12.1, 6.6);
        q.cubicTo(13.9, 6.6, 15, 7.8, 15, 9.2);
        q.cubicTo(15, 11.2, 12.2, 11.4, 12.2, 13.6);
        p.drawPath(q);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12.2, 17), 1.3, 1.3);
        break;
    }
    case Glyph::camera: {
        QPainterPath body;
        body.addRoundedRect(QRectF(2.5, 7, 19, 13), 2.5, 2.5);
        p.drawPath(body);
        p.drawLine(QPointF(8.5, 7), QPointF(10, 4.5));
        p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
        p.drawLine(QPointF(14, 4.5), QPointF(15.5, 7));
        p.drawEllipse(QPointF(12, 13.5), 3.6, 3.6);
        break;
    }
    case Glyph::gallery: {
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2.5, 2.5);
        p.drawEllipse(QPointF(8.5, 9.5), 1.8, 1.8);
        QPainterPath hills;
        hills.moveTo(3.5, 18);
        hills.lineTo(9.5, 12.5);
        hills.lineTo(13, 15.5);
        hills.lineTo(16, 12.5);
        hills.lineTo(20.5, 17);
        p.drawPath(hills);
        break;
    }
    case Glyph::send: {
        QPainterPath plane;
        plane.moveTo(3, 4);
        plane.lineTo(21, 12);
        plane.lineTo(3, 20);
        plane.lineTo(6, 12);
        plane.closeSubpath();
        p.setBrush(color);
        p.drawPath(plane);
        break;
    }
    case Glyph::arrow:
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawLine(QPointF(14, 6), QPointF(20, 12));
        p.drawLine(QPointF(14, 18), QPointF(20, 12));
        break;
    case Glyph::check:
        pen.setWidthF(2.6);
        p.setPen(pen);
        p.drawLine(QPointF(4.5, 12.5), QPointF(9.5, 17.5));
        p.drawLine(QPointF(9.5, 17.5), QPointF(19.5, 6.5));
        break;
    case Glyph::refresh: {
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
        // runs from 60 to 340 degrees and leaves a gap of 80 for the arrow head.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(17.5, 2.8);
        head.lineTo(17.2, 7.6);
        head.lineTo(12.5, 7.2);
        p.drawPath(head);
        break;
    }
    }
    p.restore();
}

namespace {
class GlyphEngine final : public QIconEngine {
  public:
    GlyphEngine(Glyph glyph, QColor color) : glyph_(glyph), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = color_;
        if (mode == QIcon::Disabled)
            c = QColor(0x9D, 0xB8, 0xAE);
        // The direction is read at paint time, so an existing icon follows a change of language at
        // its next paint.
        const bool mirror = (glyph_ == Glyph::arrow || glyph_ == Glyph::send) &&
                            QGuiApplication::layoutDirection() == Qt::RightToLeft;
        paintGlyph(*painter, glyph_, rect, c, mirror);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new QPixmap has undefined content, so it is cleared before the glyph is drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new GlyphEngine(glyph_, color_); }

  private:
    Glyph glyph_;
    QColor color_;
};
} // namespace

QIcon icon(Glyph glyph, QColor color) {
    return QIcon(new GlyphEngine(glyph, color));
}

} // namespace kwantel::documents
