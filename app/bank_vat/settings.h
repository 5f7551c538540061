#pragma once
// Build settings of the bank and VAT screens.
#include <QUrl>

namespace kwantel::bank_vat {

// The bank provider's live and sandbox consent origins.
QUrl bankAuthOrigin();
QUrl bankSandboxAuthOrigin();
// The tax office's business portal (its path is "/mbd-pmb/").
QUrl taxPortal();

} // namespace kwantel::bank_vat
