#pragma once
// "Book bank": the organisation's open bank transactions with the service's
// booking suggestions. Books every certain suggestion in one run, opens the
// booking sheet for a single transaction and lists the payments that still
// lack an invoice or receipt.
#include "core/navigation.h"

#include <QString>

namespace kwantel {

class Api;

class BankReviewPage : public Page {
    Q_OBJECT
public:
    // `orgId` is the organisation's id as text. The page closes without a
    // result; the opener reloads its own figures after it closes.
    BankReviewPage(Api& api, QString orgId, QWidget* parent = nullptr);
    ~BankReviewPage() override;
};

} // namespace kwantel
