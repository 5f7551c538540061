#pragma once
// Account links from the service's e-mails: choosing a new password,
// accepting an invitation and confirming an e-mail address. The root reads
// each incoming link with `AccountLink::parse` and acts on it (its link
// handling lives in account_links.cpp); `SetPasswordPage` is the page of a
// reset link.
#include "core/navigation.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace kwantel {

class Api;

struct AccountLink {
    QString kind;  // "reset-password", "invite" or "verify-email"
    QString token; // exactly 64 characters 0-9 and a-f

    // Reads a link of the "kwantel" scheme (the kind is its host) or of the
    // service's web host `webHost` (the kind is the first path segment). The
    // token is the "token" parameter of the fragment, else of the query.
    // Nothing for any other link, kind or token.
    static std::optional<AccountLink> parse(const QUrl& uri, const QString& webHost);
    // The same against the web host of the build's web origin.
    static std::optional<AccountLink> parse(const QUrl& uri);

    bool operator==(const AccountLink&) const = default;
};

// "Choose password": the page a reset link opens. It closes with a
// QVariantMap {"email", "password"} once the new password is saved, and
// without a result when the user leaves it.
class SetPasswordPage : public Page {
    Q_OBJECT
  public:
    SetPasswordPage(Api& api, QString token, QWidget* parent = nullptr);
    ~SetPasswordPage() override;

    Task<> save();

  private:
    void setBusy(bool busy);
    void setHidden(bool hidden);
    void retext();

    struct Ui;
    Api& api_;
    QString token_;
    std::unique_ptr<Ui> ui_;
};

} // namespace kwantel
