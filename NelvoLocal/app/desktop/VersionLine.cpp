#include "VersionLine.h"

#include "config/InstalledBuild.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace nelvo {

namespace {

class VersionTexts {
    Q_DECLARE_TR_FUNCTIONS(VersionTexts)
public:
    static QString line(const QString& shortVersion, const QString& build) {
        return tr("Version %1 (%2)").arg(shortVersion, build);
    }
};

QString textOr(const QJsonObject& info, const char* key) {
    const QJsonValue value = info.value(QLatin1String(key));
    return value.isString() ? value.toString() : QStringLiteral("\u2013");
}

} // namespace

QString versionLine(const QString& buildInfoPath) {
    QFile file(buildInfoPath);
    QJsonObject info;
    if (file.open(QIODevice::ReadOnly))
        info = QJsonDocument::fromJson(file.readAll()).object();
    return VersionTexts::line(textOr(info, "shortVersion"), textOr(info, "version"));
}

QString installedVersionLine() {
    return versionLine(installed_build::infoPath(QCoreApplication::applicationDirPath()));
}

} // namespace nelvo
