#pragma once
<<<<<<< HEAD
// A layout that places its items side by side and wraps them onto the next
// line when the width runs out (chips), following the layout direction.
=======
// A layout that places its widgets in reading order on as many lines as the
// width needs (a row of filter chips that wraps instead of being cut or
// making the page scroll sideways). Mirrored in a right-to-left interface.
>>>>>>> main
#include <QLayout>
#include <QList>

namespace kwantel {

class FlowLayout : public QLayout {
  public:
<<<<<<< HEAD
    FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing);
=======
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
>>>>>>> main
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
<<<<<<< HEAD
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int hSpace_;
    int vSpace_;
=======
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Lays the items out in `rect`; places them only when `apply`. Gives the
    // height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int gap_;
>>>>>>> main
};

} // namespace kwantel
