#pragma once
// "My account": the signed-in user's personal details, the change of the
// sign-in address by confirmation link, the details of the current business
// as far as the service allows, and the way to the security set-up.
#include "core/json.h"
#include "core/l10n.h"
#include "core/screen.h"

#include <QPointer>

#include <memory>
#include <optional>

class QLineEdit;

namespace kwantel {

class AddressField;
class Api;
class MessageLine;

namespace account {
// A stored mobile number as the page shows it: "+31" becomes "0".
QString localPhone(const Json& phone);
// The label of a legal form code: "—" for none, the code itself when unknown.
QString legalFormLabel(const Json& code);
// Whether a typed text is a phone number (digits, with blanks, dashes,
// dots or brackets between them and a "+" before them).
bool isPhoneNumber(const QString& text);
} // namespace account

class AccountPage : public Screen {
    Q_OBJECT
  public:
    // `organization`: the current organisation's record (its "id" and
    // "is_demo" are read); an empty record for the office, without business.
    AccountPage(Api& api, Json organization, QWidget* parent = nullptr);
    ~AccountPage() override;

    bool hasBusiness() const;
    Task<bool> savePersonal();
    Task<bool> saveBusiness();
    Task<bool> changeEmail();

  protected:
    Task<> load(Guard alive) override;
    void render() override;
    void retext() override;

  private:
    // What a saving action says once the page has loaded again: worked out
    // then, so that it can compare what the service now keeps with what the
    // user asked (a number the user emptied that came back was not removed).
    using Outcome = std::function<std::function<QString()>()>;
    // Runs one saving action, reloads and then says its outcome; `saved` are
    // the fields whose typed text has now been sent.
    Task<bool> run(std::function<Task<>(Guard)> action, Outcome outcome, QList<QLineEdit*> saved);
    // The outcome of a save in which the user may have emptied a stored
    // number (`emptied`), which is never sent: when `back` finds the number
    // again after the reload, `field` and the snack bar say it was not
    // removed (`notRemoved`); otherwise the save says `saved`.
    static Outcome emptiedNumberOutcome(bool emptied, std::function<bool()> back, MessageLine* field,
                                        l10n::Text notRemoved, l10n::Text saved);
    void fill();
    void placeAddressFields();
    QString orgPath() const;

    struct Ui;
    Api& api_;
    Json organization_;
    std::optional<Json> profile_;
    std::optional<Json> business_;
    int reloads_ = 0;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
