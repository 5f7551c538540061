#pragma once
// The bank and VAT screens in the feature registry.
namespace kwantel::bank_vat {

// Gives the shell's "bank" section its screen and registers the pages that
// other screens open: "bankReview" (Book bank), "vatExtra" (Other VAT
// filings) and "vatFilingGuide" (File the VAT return).
void registerFeatures();

} // namespace kwantel::bank_vat
