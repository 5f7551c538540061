#include "bank_vat/settings.h"

namespace kwantel::bank_vat {

QUrl bankAuthOrigin() {
    return QUrl(QStringLiteral(KWANTEL_BANK_AUTH_ORIGIN));
}
QUrl bankSandboxAuthOrigin() {
    return QUrl(QStringLiteral(KWANTEL_BANK_SANDBOX_AUTH_ORIGIN));
}
QUrl taxPortal() {
    return QUrl(QStringLiteral(KWANTEL_TAX_PORTAL_URL));
}

} // namespace kwantel::bank_vat
