#include "Worker.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

namespace nelvo {
namespace {

std::atomic<int> outstandingJobs = 0;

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
}

} // namespace nelvo
