#pragma once
// The check of the consent link that the service hands out for a bank: only
// a pending consent on the account-information provider's own authorisation
// page is ever opened.
#include <QString>
#include <QUrl>

namespace kwantel::bank {

// The provider's live and sandbox authorisation origins (build settings).
// The live origin is an https origin without a port. The sandbox origin is
// too, except in a build against the stand-in on this computer, whose
// sandbox consent page is on loopback.
struct ConsentHosts {
    QUrl live;
    QUrl sandbox;
    static ConsentHosts build();
};

// Whether the consent answer's link may be opened: the status is "PENDING";
// the link parses, carries no user information and has the scheme, host and
// port of the live origin, or, only while the service reports its sandbox
// environment, of the sandbox origin. A port equal to the scheme's default
// counts as none.
bool consentLinkAccepted(const QString& status, const QString& authUrl, bool sandbox,
                         const ConsentHosts& hosts);

} // namespace kwantel::bank
