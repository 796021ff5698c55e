#include "Scheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>

namespace nelvo {
namespace {

std::deque<std::coroutine_handle<>> ready;
bool drainPosted = false;

void drain() {
    drainPosted = false;
    // Only the batch present now: coroutines made ready meanwhile wait for the next pass, so Qt's
    // own events are served in between.
    auto batch = std::move(ready);
    ready.clear();
    for (auto coroutine : batch)
        coroutine.resume();
}

} // namespace

void Scheduler::resumeLater(std::coroutine_handle<> coroutine) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    ready.push_back(coroutine);
    if (!drainPosted) {
        drainPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
    }
}

void Scheduler::postToMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

bool Scheduler::isIdle() {
    return ready.empty() && !drainPosted;
}

} // namespace nelvo
