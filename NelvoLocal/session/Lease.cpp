#include "Lease.h"

namespace nelvo {

Lease::Lease(Clock& clock, Instant deadline, Duration duration, std::function<void()> expired)
    : clock_(clock), duration_(duration), expired_(std::move(expired)), deadline_(deadline) {}

std::shared_ptr<Lease> Lease::start(Clock& clock, Instant acceptedOn, Duration duration,
                                    std::function<void()> expired) {
    std::shared_ptr<Lease> lease(
        new Lease(clock, acceptedOn + duration, duration, std::move(expired)));
    // The watchdog holds the lease weakly: a lease nobody keeps ends its watchdog.
    std::weak_ptr<Lease> weak = lease;
    lease->watchdog_ = spawn([weak] { return watch(weak); });
    return lease;
}

Task<void> Lease::watch(std::weak_ptr<Lease> weak) {
    const CancellationToken self = co_await currentCancellation();
    for (;;) {
        Clock* clock = nullptr;
        Instant deadline;
        {
            const auto lease = weak.lock();
            if (!lease)
                co_return;
            clock = &lease->clock_;
            deadline = lease->deadline_;
        }
        co_await clock->sleepUntil(deadline);
        const auto lease = weak.lock();
        // Stopped after the deadline passed but before this task ran again: not an expiry.
        if (!lease || self.isCancelled())
            co_return;
        if (clock->now() >= lease->deadline_) {
            lease->expire();
            co_return;
        }
        // A confirmation moved the deadline meanwhile: sleep until the new one.
    }
}

void Lease::confirm(Instant sentAt) {
    if (watchdog_ && clock_.now() < deadline_) {
        deadline_ = std::max(deadline_, sentAt + duration_);
        return;
    }
    expire();
}

void Lease::stop() {
    if (watchdog_) {
        watchdog_->cancel();
        watchdog_.reset();
    }
}

void Lease::expire() {
    stop();
    // A copy: the callback may drop the last reference to this lease.
    const auto expired = expired_;
    expired();
}

} // namespace nelvo
