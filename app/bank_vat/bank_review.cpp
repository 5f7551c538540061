#include "bank_vat/bank_review.h"

#include "core/l10n.h"

namespace kwantel {

BankReviewPage::BankReviewPage(Api&, QString, QWidget* parent) : Page(Bar::titled, parent) {
    l10n::live(this, [this] { setTitle(l10n::tr("Bank boeken", "Book bank", "قيد البنك")); });
}

BankReviewPage::~BankReviewPage() = default;

} // namespace kwantel
