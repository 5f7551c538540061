/*
 * Registers a factory that builds the records screen from the organisation record held in the
 * feature context.
 */
#include "records/features.h"

#include "core/features.h"
#include "records/business_records.h"

namespace kwantel::records {

void registerFeatures() {
    features::provide(QStringLiteral("records"), [](const FeatureContext& c) -> Page* {
        Json organization = c.organization.is_object() ? c.organization : Json::object();
        // A record without an `id` takes the context's organisation id.
        if (json::member(organization, "id").is_null())
            organization["id"] = json::utf8(c.organizationId);
        return new BusinessRecords(*c.api, std::move(organization));
    });
}

} // namespace kwantel::records
