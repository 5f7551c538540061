/*
 * Registers the builder that opens the handover page from a feature context, turning an absent or
 * empty start kind into no automatic upload at all.
 */
#include "handover/features.h"

#include "core/features.h"
#include "handover/handover.h"

namespace kwantel::handover {

void provideFeatures() {
    features::provide(QStringLiteral("handover"), [](const FeatureContext& c) -> Page* {
        std::optional<QString> startKind;
        const QString kind = c.options.value(QStringLiteral("startKind")).toString();
        if (!kind.isEmpty())
            startKind = kind;
        return new Handover(*c.api, c.organizationId, c.demo, startKind);
    });
}

} // namespace kwantel::handover
