#pragma once
// A table header that the keyboard reaches: Tab stops on it, Left and Right
// move between its sections (in reading order, mirrored right to left),
// Space or Enter clicks the section, and the section in focus is ringed.
#include <QHeaderView>

namespace kwantel {

class FocusHeader : public QHeaderView {
    Q_OBJECT
  public:
    explicit FocusHeader(Qt::Orientation orientation, QWidget* parent = nullptr);
    // The logical index of the section in focus.
    int focusedSection() const { return focused_; }

  protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    int focused_ = 0;
};

} // namespace kwantel
