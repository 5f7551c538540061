/*
 * Supplies the feature registry with a factory that builds the books page, dereferencing the
 * context's api pointer, which must therefore be set, and builds the card directly.
 */
#include "processing/features.h"

#include "core/features.h"
#include "processing/books_page.h"

namespace kwantel::processing {

void registerFeatures() {
    features::provide(QStringLiteral("books"), [](const FeatureContext& c) -> Page* {
        return new BooksPage(*c.api, c.organizationId, c);
    });
}

QWidget* banner(Api& api, const QString& organizationId, std::function<void()> onChanged, QWidget* parent) {
    return new BooksBanner(api, organizationId, std::move(onChanged), parent);
}

} // namespace kwantel::processing
