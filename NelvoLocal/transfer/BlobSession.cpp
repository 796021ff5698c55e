#include "transfer/BlobSession.h"

#include "async/Errors.h"
#include "async/ReplyWait.h"
#include "async/SignalWait.h"
#include "transfer/HttpClientError.h"
#include "transfer/TransferTimeLimits.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QPointer>

namespace nelvo::BlobTransfer {

namespace {

// Asks the desktop's settings (the proxy environment variables on Linux) for every request.
class DesktopProxy final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

} // namespace

QNetworkAccessManager& session() {
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        // Owned by the application, so it goes before the event loop machinery it relies on.
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        shared->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        shared->setStrictTransportSecurityEnabled(false);
        shared->setProxyFactory(new DesktopProxy);
    }
    return *shared;
}

Task<int> httpStatus(QNetworkReply* reply) {
    const QPointer<QNetworkReply> guarded(reply);
    TransferTimeLimits limits([guarded] {
        if (guarded && !guarded->isFinished())
            guarded->abort();
    });
    const auto touch = [&limits] { limits.touch(); };
    const ConnectionGuard activity{QObject::connect(reply, &QNetworkReply::uploadProgress,
                                                    QCoreApplication::instance(), touch),
                                   QObject::connect(reply, &QNetworkReply::downloadProgress,
                                                    QCoreApplication::instance(), touch)};

    co_await replyFinished(reply);
    if (limits.expired())
        throw TimedOut();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpClientError(reply->error(), reply->errorString());
    co_return status.toInt();
}

} // namespace nelvo::BlobTransfer
