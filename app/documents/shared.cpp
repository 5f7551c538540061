#include "documents/shared.h"

#include "core/icons.h"
#include "core/l10n.h"

namespace kwantel::documents {

QPixmap directedPixmap(const QString& name, const QColor& color, int size) {
    const QPixmap pixmap = icons::pixmap(name, color, size);
    if (!l10n::rightToLeft())
        return pixmap;
    QPixmap mirrored = QPixmap::fromImage(pixmap.toImage().mirrored(true, false));
    mirrored.setDevicePixelRatio(pixmap.devicePixelRatio());
    return mirrored;
}

QString unexpectedAnswer() {
    return l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                    "رد غير متوقع من الخدمة");
}

} // namespace kwantel::documents
