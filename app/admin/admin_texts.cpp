/*
 * Words an activation status, where only the exact text "ACTIVE" counts as active, and joins the
 * owners of an organisation into one line, which stays empty without owners.
 */
#include "admin/admin_texts.h"

#include "core/l10n.h"

#include <QStringList>

namespace kwantel::admin {

QString statusLabel(const Json& activationStatus) {
    if (activationStatus == Json("ACTIVE"))
        return l10n::tr("Actief", "Active", "نشط");
    return l10n::tr("Wacht op controles", "Awaiting checks", "بانتظار عمليات التحقق");
}

QString ownersText(const Json& organization) {
    QStringList owners;
    for (const Json& owner : json::list(organization, "owners"))
        owners << json::display(owner);
    return owners.join(QStringLiteral(", "));
}

} // namespace kwantel::admin
