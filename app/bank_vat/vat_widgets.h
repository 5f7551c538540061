#pragma once
// Controls shared by the VAT filing guides: the copy chip for a figure to
// type into the tax office's portal, and the button that opens that portal.
#include <QPushButton>
#include <QString>

namespace kwantel::vat {

// A chip that reads caption + separator + value and puts only the value on
// the clipboard, confirmed by "Copied".
class CopyChip : public QPushButton {
    Q_OBJECT
  public:
    CopyChip(QString caption, QString value, QString separator, QWidget* parent = nullptr);
    const QString& value() const { return value_; }
    void setCaption(QString caption);

  private:
    void copy();
    void retext();

    QString caption_;
    QString value_;
    QString separator_;
};

// Opens the tax office's business portal in an in-app browser view; the
// outcome is not reported.
void openTaxPortal();
// "Open Mijn Belastingdienst Zakelijk" with a bank icon; `role` is the
// button's style ("outlined" or "text").
QPushButton* portalButton(QWidget* parent, const QString& role);

} // namespace kwantel::vat
