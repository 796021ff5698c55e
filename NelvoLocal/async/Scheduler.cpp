#include "Scheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>

namespace nelvo {
namespace {

// A chain of tasks handing over to each other (a spawn, a finished task waking its awaiter, a
// cancelled sleep) runs in one turn of the event loop instead of one turn per link; past this many
// rounds the rest waits for the next turn, so that Qt's own events are still served.
constexpr int roundsPerTurn = 16;

std::deque<std::coroutine_handle<>> ready;
// A pass is posted to the event loop.
bool posted = false;
// Passes under way: coroutines made ready meanwhile are resumed by them.
int passes = 0;
// Callbacks under way that resume what is ready when they end: nothing needs posting meanwhile.
int resumingAtEnd = 0;
std::uint64_t resumed = 0;

void drain();

void postDrain() {
    posted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
}

void runPass() {
    ++passes;
    for (int round = 0; round < roundsPerTurn && !ready.empty(); ++round) {
        // Each round resumes the ones ready when it began, in order; those they make ready wait
        // for the next round.
        auto batch = std::move(ready);
        ready.clear();
        for (auto coroutine : batch) {
            ++resumed;
            coroutine.resume();
        }
    }
    --passes;
    if (!ready.empty() && !posted)
        postDrain();
}

void drain() {
    posted = false;
    runPass();
}

} // namespace

void Scheduler::resumeLater(std::coroutine_handle<> coroutine) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    ready.push_back(coroutine);
    if (!posted && passes == 0 && resumingAtEnd == 0)
        postDrain();
}

Scheduler::ResumeAtEnd::ResumeAtEnd() {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    ++resumingAtEnd;
}

Scheduler::ResumeAtEnd::~ResumeAtEnd() {
    if (--resumingAtEnd == 0 && passes == 0)
        runPass();
}

void Scheduler::postToMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

bool Scheduler::isIdle() {
    return ready.empty() && !posted;
}

std::uint64_t Scheduler::resumptions() {
    return resumed;
}

} // namespace nelvo
