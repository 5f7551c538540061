#pragma once
// The page that stands in for a screen that is not in this build yet: its
// title and a plain "Not available yet". The feature registry builds it for
// a feature registered without a builder (core/features.h), so wiring in the
// real screen is a change of that one registration. Also the opening of the
// security set-up, which several screens share.
#include "core/navigation.h"

#include <QCoroTask>
#include <functional>

namespace kwantel {

class Api;

class ComingLater : public Page {
    Q_OBJECT
  public:
    // `title` gives the title in the current language; it is asked again
    // after every language change.
    explicit ComingLater(std::function<QString()> title, QWidget* parent = nullptr);

    // The same notice as a card, for a part of a screen that is not there yet.
    static QWidget* notice(QWidget* parent = nullptr);
    static QString notAvailableText();
};

// Opens the account's security set-up (a passkey or an authenticator app) on
// the navigation stack nearest to `context` and waits until it closes.
// `mandatory` is the set-up that the service requires before anything else.
QCoro::Task<> openSecuritySetup(QWidget* context, Api& api, bool mandatory);

} // namespace kwantel
