#pragma once
// The platform operators' screens in the feature registry.
namespace kwantel::admin {

// Gives the account menu's "admin" entry (Control panel) its screen.
void provideFeatures();

} // namespace kwantel::admin
