#pragma once
// Small widgets of the security pages.
#include <QPushButton>

class QLabel;

namespace kwantel {

// A push button that centres its icon and text itself. Qt 6.4 puts the text
// of a button with an icon at the far edge in right-to-left layouts when the
// button is wider than its content (a wide button, or a flat one with room).
class IconButton : public QPushButton {
    Q_OBJECT
  public:
    explicit IconButton(QWidget* parent = nullptr) : QPushButton(parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Aligns a label to the start of the reading direction whatever its text:
// a key, codes or a name in Latin letters stand at the right in Arabic too.
// Call it again after a language change.
void alignToReadingSide(QLabel* label);

} // namespace kwantel
