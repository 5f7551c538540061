#pragma once
// A decoded picture drawn at the widget's size: resizing or zooming only
// resizes the widget, and only the part being painted is scaled, when it is
// painted. The viewer and the invoice review show their pictures this way.
#include <QImage>
#include <QWidget>

namespace kwantel::documents {

class PictureCanvas : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

// `image` made no wider than `maxWidth` and no taller than `maxHeight`
// (keeping its shape, at least one pixel each way), scaled smoothly; the
// image itself when it fits. Slow on a large picture: run it on a worker.
QImage fittedCopy(const QImage& image, int maxWidth, int maxHeight);

} // namespace kwantel::documents
