#pragma once
// The books' sections of the wide shell get their screens here.

namespace kwantel::books {

// Gives the registered sections "purchases", "sales", "bankbook", "ledger",
// "journal", "pnl", "balance" and "vat" their builders.
void provideFeatures();

} // namespace kwantel::books
