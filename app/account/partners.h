#pragma once
// "Partners": the partners of a partnership (vof, maatschap, cv) with their
// profit share, what each has earned and withdrawn and the balance, and the
// year's booked profit so far; the owner adds a partner or changes one.
#include "core/json.h"
#include "core/numbers.h"
#include "core/screen.h"

#include <optional>

class QDialog;

namespace kwantel {

class Api;

namespace partners {
// A share in basis points as the page shows it: 5000 gives "50", 3333 gives
// "33,33"; a whole number written as a decimal ("3333.0", 3333.0) reads as
// that number; anything unreadable counts as 0.
QString shareText(const Json& basisPoints);
// What a profit share field takes: a percentage from 0 to 100, to two
// decimals.
numbers::Rules shareRules();
// The text of a refused save, by the service's code.
QString saveFailureText(const std::exception& e);
} // namespace partners

class PartnersPage : public Screen {
    Q_OBJECT
  public:
    PartnersPage(Api& api, QString organizationId, bool canEdit, QWidget* parent = nullptr);
    ~PartnersPage() override;

    bool canEdit() const { return canEdit_; }
    // Opens the dialog for `partner` (none: a new partner); reloads after it
    // closes in any way.
    Task<> edit(std::optional<Json> partner = std::nullopt);

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    QString root() const;
    // The card of one partner (`key` is its object name).
    QWidget* partnerCard(const QString& key, const Json& partner, QWidget* parent);

    Api& api_;
    QString organizationId_;
    bool canEdit_;
    Json partners_ = Json::array();
    bool sharesComplete_ = true;
    std::optional<QString> profitYearCents_;
    QString year_;
    bool loaded_ = false;
    QPushButton* addButton_ = nullptr;
};

} // namespace kwantel
