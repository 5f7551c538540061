/*
 * Hands the shared placeholder page a function for its title and keeps the organisation, demo flag
 * and start kind for the getters.
 */
#include "documents/handover_unavailable.h"

#include "core/l10n.h"

namespace kwantel {

HandoverUnavailable::HandoverUnavailable(Api&, QString orgId, bool isDemo, std::optional<QString> startKind,
                                         QWidget* parent)
    : ComingLater([] { return l10n::tr("Aan de slag", "Getting started", "البدء"); }, parent),
      orgId_(std::move(orgId)), isDemo_(isDemo), startKind_(std::move(startKind)) {
    setObjectName(QStringLiteral("handoverPage"));
}

} // namespace kwantel
