#pragma once
// The program's one look: the Fusion style, the palette from the brand's
// colours, the fonts and the stylesheet for cards, chips, banners and snack
// bars, addressed by object name or a dynamic property.
class QApplication;
class QPalette;
class QString;

namespace kwantel {

// Applies the program's one style: Fusion, the palette, the fonts and the
// stylesheet for cards, chips, banners and snack bars.
void applyStyle(QApplication& app);
// The stylesheet that applyStyle gives the application.
QString styleSheet();
// The palette that applyStyle gives the application, made from `base`.
QPalette stylePalette(QPalette base);

} // namespace kwantel
