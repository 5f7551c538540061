#pragma once
// The account folder's registered features get their screens here.

namespace kwantel::account {

// Gives the registered features "partners" and "account" their builders.
void provideFeatures();

} // namespace kwantel::account
