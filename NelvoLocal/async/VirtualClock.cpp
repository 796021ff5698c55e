#include "VirtualClock.h"

#include "Scheduler.h"
#include "WaitFor.h"
#include "Worker.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace nelvo {

VirtualClock::VirtualClock(Instant start, WallTime wallStart)
    : start_(start), wallStart_(wallStart), now_(start) {
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    Q_ASSERT(dispatcher);
    idleConnection_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                       dispatcher, [this] { loopIsIdle(); });
    graceTimer_.setSingleShot(true);
    QObject::connect(&graceTimer_, &QTimer::timeout, [this] { graceEnded(); });
}

VirtualClock::~VirtualClock() {
    QObject::disconnect(idleConnection_);
}

WallTime VirtualClock::wallNow() const {
    return wallStart_ + std::chrono::duration_cast<WallTime::duration>(now_ - start_);
}

bool VirtualClock::nothingToRun() {
    return Scheduler::isIdle() && WorkerJobs::outstanding() == 0;
}

void VirtualClock::loopIsIdle() {
    if (!autoAdvance_ || advancing_ || !nothingToRun() || !timers().nextDeadline())
        return;
    if (idleGrace_.count() == 0) {
        jumpToNextDeadline();
        return;
    }
    // Restart the quiet period whenever a task ran since it began.
    if (graceTimer_.isActive() && Scheduler::resumptions() == resumptionsAtIdle_)
        return;
    resumptionsAtIdle_ = Scheduler::resumptions();
    graceTimer_.start(idleGrace_);
}

void VirtualClock::graceEnded() {
    if (autoAdvance_ && !advancing_ && nothingToRun() &&
        Scheduler::resumptions() == resumptionsAtIdle_)
        jumpToNextDeadline();
}

void VirtualClock::jumpToNextDeadline() {
    if (const auto next = timers().nextDeadline()) {
        now_ = std::max(now_, *next);
        timers().fireDue(now_);
    }
}

void VirtualClock::settle() {
    settleTasks();
}

void VirtualClock::advance(Duration duration) {
    const Instant target = now_ + duration;
    advancing_ = true;
    settle();
    while (const auto next = timers().nextDeadline()) {
        if (*next > target)
            break;
        now_ = std::max(now_, *next);
        timers().fireDue(now_);
        settle();
    }
    now_ = target;
    advancing_ = false;
}

} // namespace nelvo
