#include "documents/shared.h"

#include "core/l10n.h"

#include <QLabel>

namespace kwantel::documents {

void alignToStart(QLabel* label) {
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignTop |
                        (l10n::rightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

QString unexpectedAnswer() {
    return l10n::tr("Onverwacht antwoord van de dienst", "Unexpected answer from the service",
                    "رد غير متوقع من الخدمة");
}

} // namespace kwantel::documents
