#include "PairingServer.h"

#include "DeploymentSettings.h"

#include <QUrl>

namespace nelvo::PairingServer {

namespace {

bool isAllowedHost(const QString& host) {
    if (deployment::apiHosts().contains(host))
        return true;
    // The pattern is anchored, but "$" also matches before a final line break: insist that the
    // match covers the whole host.
    const QRegularExpressionMatch match = deployment::previewHostPattern().match(host);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == host.size();
}

} // namespace

bool isAllowed(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    // QUrl lower-cases the scheme it parsed; the text itself must say "https" exactly.
    if (url.scheme() != QLatin1String("https") || !text.startsWith(QLatin1String("https:")) ||
        !isAllowedHost(host))
        return false;
    if (url.port() != -1 && url.port() != 443)
        return false;
    if (!url.userInfo().isNull() || url.hasQuery() || url.hasFragment())
        return false;
    // The encoded form, so that an encoded "/" or any other disguise of the path is refused.
    return url.path(QUrl::FullyEncoded) == QLatin1String("/api/v1");
}

} // namespace nelvo::PairingServer
