#pragma once
// The business records overview in the feature registry.
namespace kwantel::records {

// Gives the shell's "records" section (and the home screen's "View my
// records") its screen.
void registerFeatures();

} // namespace kwantel::records
