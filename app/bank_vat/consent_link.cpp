/*
 * Compares a consent link with the configured origins before it may be opened.
 * consentLinkAccepted() tests the status and the form of the link, then leaves scheme, host and
 * port to sameOrigin(), which first checks the configured origin itself with usableOrigin(); an
 * unusable setting therefore matches no link.
 */
#include "bank_vat/consent_link.h"

#include "bank_vat/settings.h"

#include <QHostAddress>

namespace kwantel::bank {

namespace {

int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

// An origin that a consent link may point at: https, or plain http only on
// this computer (the stand-in's sandbox page).
bool usableOrigin(const QUrl& origin) {
    if (!origin.isValid() || origin.host().isEmpty() || !origin.userInfo().isEmpty())
        return false;
    if (origin.scheme() == QLatin1String("https"))
        return true;
    if (origin.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(origin.host());
    return origin.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

bool sameOrigin(const QUrl& link, const QUrl& origin) {
    if (!usableOrigin(origin))
        return false;
    const QString scheme = link.scheme().toLower();
    if (scheme != origin.scheme().toLower())
        return false;
    if (link.host().compare(origin.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int fallback = defaultPort(scheme);
    // For https, no port and :443 both give 443 and match; :8443 does not.
    return link.port(fallback) == origin.port(fallback);
}

// The authority as written (between "//" and the path, query or fragment),
// so that an empty user part ("https://@host/") is seen too.
QString rawAuthority(const QString& url) {
    const qsizetype start = url.indexOf(QLatin1String("//"));
    if (start < 0)
        return {};
    qsizetype end = url.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(stop, start + 2);
        if (at >= 0 && at < end)
            end = at;
    }
    // For the example above, start is 6 and end is 13, so the five characters from index 8 are
    // taken: @host.
    return url.mid(start + 2, end - start - 2);
}

} // namespace

ConsentHosts ConsentHosts::build() {
    return {bank_vat::bankAuthOrigin(), bank_vat::bankSandboxAuthOrigin()};
}

bool consentLinkAccepted(const QString& status, const QString& authUrl, bool sandbox,
                         const ConsentHosts& hosts) {
    if (status != QLatin1String("PENDING"))
        return false;
    // StrictMode makes a malformed link invalid; the default mode would repair it first, and the
    // checks would then run on something other than the given text.
    const QUrl link(authUrl, QUrl::StrictMode);
    if (authUrl.isEmpty() || !link.isValid() || link.isRelative() || link.host().isEmpty())
        return false;
    if (!link.userInfo().isEmpty() || rawAuthority(authUrl).contains(QLatin1Char('@')))
        return false;
    return sameOrigin(link, hosts.live) || (sandbox && sameOrigin(link, hosts.sandbox));
}

} // namespace kwantel::bank
