#include "Worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

namespace nelvo {
namespace {

std::atomic<int> outstandingJobs = 0;
// Main thread: awaitDelivery() is waiting for the event loop.
bool awaitingDelivery = false;

QThreadPool& pool() {
    // Never destroyed: a job may still be running while the process ends.
    static auto* threads = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return created;
    }();
    return *threads;
}

} // namespace

int WorkerJobs::outstanding() {
    return outstandingJobs.load();
}

void WorkerJobs::start(QRunnable* job) {
    ++outstandingJobs;
    job->setAutoDelete(true);
    pool().start(job);
}

void WorkerJobs::delivered() {
    --outstandingJobs;
    if (awaitingDelivery)
        QThread::currentThread()->eventDispatcher()->interrupt();
}

void WorkerJobs::awaitDelivery() {
    const QScopedValueRollback awaiting(awaitingDelivery, true);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace nelvo
