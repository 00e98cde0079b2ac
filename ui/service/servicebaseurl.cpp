/*
 * Builds the service origin from a build-time macro and judges whether an origin may be used: it
 * must be a valid URL with a host and nothing beyond scheme, host and port, and it must use https
 * unless it is plain http to a loopback host. The build stops when the macro is not defined.
 */
#include "ui/service/servicebaseurl.h"

#include <QHostAddress>

#ifndef ZUB_SERVICE_URL
#error "ZUB_SERVICE_URL must be defined by the build"
#endif

QUrl serviceBaseUrl()
{
    // StrictMode makes a malformed macro value give an invalid QUrl, which serviceUrlProblem then
    // reports instead of accepting a silently corrected address.
    return QUrl(QStringLiteral(ZUB_SERVICE_URL), QUrl::StrictMode);
}

QString serviceUrlProblem(const QUrl &origin)
{
    if (!origin.isValid() || origin.host().isEmpty())
        return QStringLiteral("The service address \"%1\" is not a valid URL.").arg(origin.toString());
    if (!origin.path().isEmpty() || origin.hasQuery() || origin.hasFragment() || !origin.userInfo().isEmpty())
        return QStringLiteral("The service address \"%1\" must be an origin (scheme, host and port only).")
            .arg(origin.toString());
    const QString scheme = origin.scheme();
    if (scheme == QLatin1StringView("https"))
        return {};
    const QHostAddress address(origin.host());
    const bool loopback
        = origin.host() == QLatin1StringView("localhost") || (!address.isNull() && address.isLoopback());
    if (scheme == QLatin1StringView("http") && loopback)
        return {};
    return QStringLiteral("The service address \"%1\" must use https (plain http is allowed only for this computer's "
                          "own loopback addresses).")
        .arg(origin.toString());
}
