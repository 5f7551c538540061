#include "core/entry.h"

#include "core/brand_start.h"
#include "core/root.h"

#include <QLocale>
#include <QMainWindow>

namespace kwantel {

void pinToolkitLocale() {
    // The toolkit's own texts and formats (its pickers, number fields,
    // context menus) stay US English with plain numbers whatever the
    // interface language; the app formats money and dates itself.
    QLocale locale(QLocale::English, QLocale::UnitedStates);
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    QLocale::setDefault(locale);
}

void runEntry(QMainWindow& window) {
    // The splash mark is decoded on a worker while the window comes up; the
    // splash paints its colour from the first frame and the mark as soon as
    // it is there. Nothing holds the first frame back.
    brand::Mark::instance().start();
    window.setCentralWidget(new Kwantel);
}

} // namespace kwantel
