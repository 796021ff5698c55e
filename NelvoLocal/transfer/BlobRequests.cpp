#include "transfer/BlobRequests.h"

#include "FileFailure.h"
#include "Uuid.h"
#include "transfer/BlobTransfer.h"

namespace nelvo::BlobTransfer {

QNetworkRequest serviceRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setRawHeader(serviceVersionHeader, serviceVersion);
    // Redirects are answers, never followed: a 3xx fails the status check like any other status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return request;
}

QByteArray newBlockId() {
    return QByteArray::fromStdString(Uuid::random().text()).toBase64();
}

QNetworkRequest blockRequest(const QUrl& url, const QString& operation,
                             const std::optional<QByteArray>& blockId) {
    if (!url.isValid() || !url.hasQuery())
        throw FileFailure(FileFailure::io);
    QString query = url.query(QUrl::FullyEncoded) + QLatin1String("&comp=") + operation;
    if (blockId)
        query += QLatin1String("&blockid=") + QString::fromLatin1(blockId->toPercentEncoding());
    QUrl target = url;
    target.setQuery(query, QUrl::StrictMode);
    if (!target.isValid())
        throw FileFailure(FileFailure::io);
    return serviceRequest(target);
}

QByteArray blockListBody(const QList<QByteArray>& blockIds) {
    QByteArray body = "<BlockList>";
    for (const QByteArray& id : blockIds)
        body += "<Uncommitted>" + id + "</Uncommitted>";
    return body + "</BlockList>";
}

} // namespace nelvo::BlobTransfer
