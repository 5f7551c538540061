#pragma once
// What a widget draws as text, for asserting what the user reads where only
// pixels show it (a painted list, a delegate, a label that paints itself):
// the widget is painted onto a device that keeps each run of text it is
// handed and draws nothing. A painter hands text over in runs of one font,
// script and direction, so one drawn line may come as a few runs.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>

#include <climits>

namespace testing {

class DrawnTexts final : public QPaintDevice {
  public:
    explicit DrawnTexts(const QWidget* like)
        : size_(like->size()), dpiX_(like->logicalDpiX()), dpiY_(like->logicalDpiY()) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& runs() const { return engine_.runs; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / (dpiX_ * 10);
        case PdmHeightMM:
            return size_.height() * 254 / (dpiY_ * 10);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return dpiX_;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return dpiY_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

  private:
    class Engine final : public QPaintEngine {
      public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawTextItem(const QPointF&, const QTextItem& item) override { runs.append(item.text()); }
        // Everything else leaves no trace.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawEllipse(const QRect&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPoints(const QPoint*, int) override {}
        QStringList runs;
    };

    mutable Engine engine_;
    QSize size_;
    int dpiX_;
    int dpiY_;
};

// The runs of text `widget` (and what lies in it) draws at its present size.
inline QStringList drawnTexts(QWidget* widget) {
    DrawnTexts device(widget);
    widget->render(&device);
    return device.runs();
}

} // namespace testing
