#pragma once
// The business's collective labour agreement (cao): the card that shows it
// and lets the owner confirm it, answer the membership question of an
// agreement that binds only members, or choose another sector; and the
// readers of the service's description of the agreement.
#include "core/json.h"
#include "core/l10n.h"

#include "core/task.h"
#include <QFrame>

#include <functional>
#include <optional>

namespace kwantel {

class Api;
class MessageLine;

namespace cao {

inline constexpr char kPending[] = "SECTOR_PENDING";

// The membership question of an agreement that binds only its members.
struct MembershipQuestion {
    l10n::Text question;
    l10n::Text yes; // confirms the agreement
    l10n::Text no;  // declines it: no agreement applies
};
std::optional<MembershipQuestion> membershipQuestion(const QString& caoId);
// The entry of a map with "nl", "en" and "ar" for the current language.
QString shortName(const Json& names);
// "Agreement " + pendingName for a pending one, otherwise the short name.
QString label(const Json& info);
// The chosen branch's name, or empty when `variant` is not a key of `variants`.
QString branchName(const Json& info);
// The sentence of the confirmation card.
QString confirmationText(const Json& info);

} // namespace cao

class SectorAgreementCard : public QFrame {
    Q_OBJECT
  public:
    // `onChanged` runs after every successful change; `compact` shows the card
    // only when something needs the owner's attention.
    SectorAgreementCard(Api& api, QString organizationId, std::function<void()> onChanged, bool compact,
                        QWidget* parent = nullptr);
    ~SectorAgreementCard() override;

    const std::optional<Json>& info() const { return info_; }
    bool busy() const { return busy_; }

    Task<> load();
    Task<> choose();
    Task<bool> set(QString caoId, std::optional<QString> variant = std::nullopt);
    Task<bool> confirm();

  private:
    QString payPath(const QString& below) const;
    Task<bool> change(QString path, std::optional<Json> body);
    void build();

    Api& api_;
    QString organizationId_;
    std::function<void()> onChanged_;
    bool compact_;
    std::optional<Json> info_;
    bool busy_ = false;
    QString error_;
};

} // namespace kwantel
