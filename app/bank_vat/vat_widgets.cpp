/*
 * Provides the buttons that help the user carry figures to the tax office's portal. A CopyChip
 * keeps caption, value and separator apart, joins them for its label in retext() and copies the
 * bare value on a click. portalButton() makes a button whose click goes through openTaxPortal().
 */
#include "bank_vat/vat_widgets.h"

#include "bank_vat/settings.h"
#include "core/bidi.h"
#include "core/icons.h"
#include "core/l10n.h"
#include "core/main.h"
#include "core/navigation.h"
#include "platform/platform.h"

namespace kwantel::vat {

CopyChip::CopyChip(QString caption, QString value, QString separator, QWidget* parent)
    : QPushButton(parent), caption_(std::move(caption)), value_(std::move(value)),
      separator_(std::move(separator)) {
    setProperty("role", QStringLiteral("outlined"));
    setIcon(icons::icon(QStringLiteral("folder-copy"), icons::kBrand, 16));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &CopyChip::copy);
    retext();
}

void CopyChip::setCaption(QString caption) {
    caption_ = std::move(caption);
    retext();
}

// Runs from the constructor and from setCaption(). The tooltip takes the language of that moment;
// the filing guide gets it right after a language change by making new chips.
void CopyChip::retext() {
    // A button's one line: the service's caption and value are cut for it
    // (the whole value is what is copied).
    setText(bidi::oneLine(caption_) + separator_ + main::isolateLtr(bidi::oneLine(value_)));
    setToolTip(l10n::tr("Kopiëren", "Copy", "نسخ"));
}

void CopyChip::copy() {
    // Takes the stored value and not the label, so nothing cut or added for display reaches the
    // clipboard.
    platform::registry().clipboard().setText(value_);
    say(this, l10n::tr("Gekopieerd", "Copied", "تم النسخ"));
}

void openTaxPortal() {
    (void)platform::registry().urlLauncher().open(bank_vat::taxPortal(),
                                                  platform::UrlLauncher::Mode::inAppBrowser);
}

QPushButton* portalButton(QWidget* parent, const QString& role) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("taxPortal"));
    button->setProperty("role", role);
    button->setIcon(icons::icon(QStringLiteral("bank"), icons::kBrand, 18));
    // The button is also the context of the connection, so the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, button, [] { openTaxPortal(); });
    // The text is set nowhere else, so it has to come from this callback.
    l10n::live(button, [button] {
        button->setText(l10n::tr("Open Mijn Belastingdienst Zakelijk", "Open Mijn Belastingdienst Zakelijk",
                                 "افتح Mijn Belastingdienst Zakelijk"));
    });
    return button;
}

} // namespace kwantel::vat
