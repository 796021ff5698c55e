#include "DeploymentSettings.h"
#include "FileFailure.h"
#include "transfer/BlobTransfer.h"

namespace nelvo::BlobTransfer {

bool isFrontDoor(const std::optional<QString>& host) {
    return host && deployment::uploadFrontDoorHosts().contains(*host);
}

QUrl link(const std::optional<QString>& text) {
    const auto denied = [] { return FileFailure(FileFailure::accessDenied); };
    if (!text)
        throw denied();
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        throw denied();
    // QUrl lower-cases the scheme it parsed; the text itself must say "https" exactly.
    if (url.scheme() != QLatin1String("https") || !text->startsWith(QLatin1String("https:")))
        throw denied();
    if (!url.userName().isEmpty() || !url.password().isEmpty() || !url.userInfo().isEmpty())
        throw denied();
    if (url.port(443) != 443)
        throw denied();
    // The encoded form, so a host written in Unicode is judged by the name the resolver sees.
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        throw denied();
    const QString& suffix = deployment::blobHostSuffix();
    const bool storageAccount = host.endsWith(suffix) && host.size() > suffix.size();
    if (!storageAccount && !isFrontDoor(host))
        throw denied();
    return url;
}

} // namespace nelvo::BlobTransfer
