/*
 * Fills the feature registry with page builders for the bank and VAT screens. One builder is
 * provided under the key "bank"; three features are added with a title, an icon and a page name.
 * No page is made here: a page comes into being only when its lambda is called with a
 * FeatureContext.
 */
#include "bank_vat/features.h"

#include "bank_vat/bank_connections.h"
#include "bank_vat/bank_review.h"
#include "bank_vat/vat_extra.h"
#include "bank_vat/vat_filing_guide.h"
#include "core/features.h"

namespace kwantel::bank_vat {

void registerFeatures() {
    // The home screen's bank entry (narrow) and the shell's "bank" section.
    features::provide(QStringLiteral("bank"), [](const FeatureContext& c) -> Page* {
        // The api pointer is dereferenced without a test, here and in the next two builders, so
        // the context must carry one.
        return new BankConnections(*c.api, c.organization);
    });

    Feature review;
    review.id = QStringLiteral("bankReview");
    review.title = l10n::Text{"Bank boeken", "Book bank", "قيد البنك"};
    review.icon = QStringLiteral("bank");
    review.place = Place::page;
    review.pageName = QStringLiteral("bankReview");
    review.build = [](const FeatureContext& c) -> Page* {
        return new BankReviewPage(*c.api, c.organizationId);
    };
    features::add(review);

    Feature extra;
    extra.id = QStringLiteral("vatExtra");
    extra.title =
        l10n::Text{"Overige btw-aangiften", "Other VAT filings", "إقرارات ضريبة القيمة المضافة الأخرى"};
    extra.icon = QStringLiteral("percent");
    extra.place = Place::page;
    extra.pageName = QStringLiteral("vatExtra");
    extra.build = [](const FeatureContext& c) -> Page* { return new VatExtraPage(*c.api, c.organization); };
    features::add(extra);

    // "vatReturn": the return to file, as JSON text; the context's onDone
    // runs after "I submitted the return".
    Feature guide;
    guide.id = QStringLiteral("vatFilingGuide");
    guide.title = l10n::Text{"Btw-aangifte doen", "File the VAT return", "تقديم إقرار ضريبة القيمة المضافة"};
    guide.icon = QStringLiteral("percent");
    guide.place = Place::page;
    guide.pageName = QStringLiteral("vatFilingGuide");
    guide.build = [](const FeatureContext& c) -> Page* {
        // An option text that does not parse becomes an empty JSON object, so the guide is still
        // built, but without figures.
        const Json record = json::tryParse(c.options.value(QStringLiteral("vatReturn")).toString().toUtf8())
                                .value_or(Json::object());
        return new VatFilingGuide(record, c.onDone);
    };
    features::add(guide);
}

} // namespace kwantel::bank_vat
