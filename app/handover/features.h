#pragma once
// The handover's section and page get their screen here.

namespace kwantel::handover {

// Gives the registered feature "handover" its builder; the opener's option
// "startKind" names the evidence kind to upload right after the first load.
void provideFeatures();

} // namespace kwantel::handover
