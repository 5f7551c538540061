#pragma once
// A card of the home screen that leads to a page (the open questions, My
// books): an icon, a bold title, a line under it and an arrow. A click,
// Enter or Space reports `activated`; the card itself sends no request.
#include <QFrame>

class QLabel;

namespace kwantel {

class LinkBanner : public QFrame {
    Q_OBJECT
  public:
    // The title and the line are named `names` + "Title" and + "Text".
    LinkBanner(const QString& icon, const QString& names, QWidget* parent = nullptr);

    // Loads what the card counts again, keeping what it shows until the
    // answer is there; a card that loads nothing ignores it.
    virtual void reload() {}

  Q_SIGNALS:
    void activated();

  protected:
    QLabel* title() const { return title_; }
    QLabel* text() const { return text_; }
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The arrow points ahead in the interface's direction.
    void placeArrow();

    QLabel* arrow_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
};

} // namespace kwantel
