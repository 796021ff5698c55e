#pragma once

#include <QByteArray>
#include <QUrl>

namespace nelvo::hub_endpoint {

// The header that carries the device token on every request of the hub connection.
inline const QByteArray deviceTokenHeader = QByteArrayLiteral("nv-local-device-token");

// The hub of a server: its base URL with the path component "localDevice/ws" appended, the base
// URL's own path kept.
inline QUrl hubUrl(const QUrl& baseUrl) {
    QUrl url = baseUrl;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("localDevice/ws"));
    return url;
}

} // namespace nelvo::hub_endpoint
