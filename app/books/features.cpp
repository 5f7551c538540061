/*
 * Links the section ids of the books to functions that build their pages. Each builder takes the
 * Api and the organisation id from the context it is called with.
 */
#include "books/features.h"

#include "books/books_pages.h"
#include "core/features.h"

namespace kwantel::books {

namespace {

// Fits a book that needs no more than those two arguments. No parent is passed, so the new page
// has no owner yet.
template <typename Book> void provideBook(const char* id) {
    features::provide(QString::fromLatin1(id),
                      [](const FeatureContext& c) -> Page* { return new Book(*c.api, c.organizationId); });
}

} // namespace

void provideFeatures() {
    provideBook<PurchasesBook>("purchases");
    provideBook<SalesBook>("sales");
    provideBook<BankBook>("bankbook");
    provideBook<LedgerBook>("ledger");
    provideBook<JournalBook>("journal");
    features::provide(QStringLiteral("pnl"), [](const FeatureContext& c) -> Page* {
        return new StatementBook(*c.api, c.organizationId, StatementBook::Kind::profitAndLoss);
    });
    features::provide(QStringLiteral("balance"), [](const FeatureContext& c) -> Page* {
        return new StatementBook(*c.api, c.organizationId, StatementBook::Kind::balanceSheet);
    });
    features::provide(QStringLiteral("vat"),
                      [](const FeatureContext& c) -> Page* { return new VatBook(*c.api, c.organizationId); });
}

} // namespace kwantel::books
