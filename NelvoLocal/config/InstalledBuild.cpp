#include "InstalledBuild.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace nelvo::installed_build {

namespace {

// Far larger than any build information; a bigger file is not one.
constexpr qint64 maxInfoBytes = 64 * 1024;

} // namespace

QString infoPath(const QString& companionDirectory) {
    return QDir::cleanPath(companionDirectory +
                           QStringLiteral("/../share/nelvo-local/build-info.json"));
}

std::optional<QString> version(const QString& infoPath) {
    QFile file(infoPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(maxInfoBytes + 1);
    if (text.size() > maxInfoBytes)
        return std::nullopt;
    const QJsonValue value =
        QJsonDocument::fromJson(text).object().value(QStringLiteral("version"));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace nelvo::installed_build
