#include "transfer/BlobSession.h"

#include "async/Clock.h"
#include "async/Errors.h"
#include "async/ReplyWait.h"
#include "async/SignalWait.h"
#include "async/TaskHandle.h"
#include "transfer/HttpClientError.h"

#include <QCoreApplication>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <memory>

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
    Clock& clock = Clock::current();
    const Instant started = clock.now();
    const auto lastActivity = std::make_shared<Instant>(started);
    const auto touch = [lastActivity] { *lastActivity = Clock::current().now(); };
    const ConnectionGuard activity{QObject::connect(reply, &QNetworkReply::uploadProgress,
                                                    QCoreApplication::instance(), touch),
                                   QObject::connect(reply, &QNetworkReply::downloadProgress,
                                                    QCoreApplication::instance(), touch)};

    const auto timedOut = std::make_shared<bool>(false);
    const QPointer<QNetworkReply> guarded(reply);
    const TaskHandle<void> watchdog = spawn([lastActivity, started, timedOut,
                                             guarded]() -> Task<void> {
        const auto limit = [&] { return std::min(*lastActivity + idleLimit, started + timeout); };
        while (Clock::current().now() < limit())
            co_await Clock::current().sleepUntil(limit());
        *timedOut = true;
        if (guarded && !guarded->isFinished())
            guarded->abort();
    });
    const auto stopWatchdog = qScopeGuard([watchdog] { watchdog.cancel(); });

    co_await replyFinished(reply);
    if (*timedOut)
        throw TimedOut();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpClientError(reply->error(), reply->errorString());
    co_return status.toInt();
}

} // namespace nelvo::BlobTransfer
