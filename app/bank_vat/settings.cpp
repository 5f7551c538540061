#include "bank_vat/settings.h"

namespace kwantel::bank_vat {

QUrl bankAuthOrigin() {
    return QUrl(QStringLiteral(KWANTEL_BANK_AUTH_ORIGIN));
}
QUrl bankSandboxAuthOrigin() {
    const QUrl origin(QStringLiteral(KWANTEL_BANK_SANDBOX_AUTH_ORIGIN));
#if !KWANTEL_FOR_STAND_IN
    // Only a build for the local stand-in takes consent pages over plain
    // HTTP; elsewhere such an origin matches no link.
    if (origin.scheme() != QLatin1String("https"))
        return {};
#endif
    return origin;
}
QUrl taxPortal() {
    return QUrl(QStringLiteral(KWANTEL_TAX_PORTAL_URL));
}

} // namespace kwantel::bank_vat
