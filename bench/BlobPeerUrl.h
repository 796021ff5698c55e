#pragma once

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

// A URL for `blob` on the storage account, signed by the blob peer of the hermetic environment.
inline QUrl signedBlobUrl(const QString& blob) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(
        QUrl("http://127.0.0.1:7001/sas?host=nelvoaccount.blob.core.windows.net&blob=" + blob)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return QUrl(QString::fromUtf8(reply->readAll()), QUrl::StrictMode);
}
