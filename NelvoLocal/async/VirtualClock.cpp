#include "VirtualClock.h"

#include "Scheduler.h"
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
    if (!autoAdvance_ || advancing_ || !nothingToRun())
        return;
    if (const auto next = timers().nextDeadline()) {
        now_ = std::max(now_, *next);
        timers().fireDue(now_);
    }
}

void VirtualClock::runReadyWork() {
    while (!nothingToRun()) {
        const auto flags =
            WorkerJobs::outstanding() > 0 ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents;
        QCoreApplication::processEvents(flags);
    }
}

void VirtualClock::advance(Duration duration) {
    const Instant target = now_ + duration;
    advancing_ = true;
    runReadyWork();
    while (const auto next = timers().nextDeadline()) {
        if (*next > target)
            break;
        now_ = std::max(now_, *next);
        timers().fireDue(now_);
        runReadyWork();
    }
    now_ = target;
    advancing_ = false;
}

} // namespace nelvo
