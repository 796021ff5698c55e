#include "DeploymentSettings.h"

namespace nelvo::deployment {

const QStringList& apiHosts() {
    static const QStringList hosts{
        QStringLiteral("api.nelvo.com"),
        QStringLiteral("api.staging.nelvo.com"),
        QStringLiteral("api.nelvo.dev"),
        QStringLiteral("api.test.nelvo.dev"),
    };
    return hosts;
}

const QRegularExpression& previewHostPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([a-z0-9-]+\.)?app-pr-[0-9]+\.runner\.nelvo\.dev$)"));
    return pattern;
}

const QStringList& uploadFrontDoorHosts() {
    static const QStringList hosts{
        QStringLiteral("upload.nelvo.com"),
        QStringLiteral("upload.nelvo.app"),
        QStringLiteral("upload.staging.nelvo.com"),
        QStringLiteral("upload.nelvo.dev"),
    };
    return hosts;
}

const QString& blobHostSuffix() {
    static const QString suffix = QStringLiteral(".blob.core.windows.net");
    return suffix;
}

} // namespace nelvo::deployment
