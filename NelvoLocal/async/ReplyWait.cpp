#include "ReplyWait.h"

#include "Completion.h"
#include "SignalWait.h"

#include <QCoreApplication>
#include <QPointer>

namespace nelvo {

Task<void> replyFinished(QNetworkReply* reply) {
    Completion<void> done;
    const ConnectionGuard connections{
        QObject::connect(reply, &QNetworkReply::finished, QCoreApplication::instance(),
                         [done] { done.succeed(); }),
        QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(),
                         [done] { done.fail(AwaitedObjectDestroyed()); })};
    if (reply->isFinished())
        done.succeed();
    const QPointer<QNetworkReply> guarded(reply);
    auto finished = done.wait(WhenCancelled::stopThenWait, [guarded] {
        if (guarded && !guarded->isFinished())
            guarded->abort();
    });
    co_await finished;
}

} // namespace nelvo
