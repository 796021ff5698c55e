#pragma once

#include "async/Clock.h"
#include "async/TaskHandle.h"

#include <functional>
#include <memory>
#include <optional>

namespace nelvo {

// The time a running command may go on without a confirmed progress ping. Main thread only.
// Running → extended by confirmed pings → expired (`expired` called) or stopped (it is not).
class Lease : public std::enable_shared_from_this<Lease> {
public:
    // The lease ends at acceptedOn + duration unless a confirmation moves it; `expired` runs when
    // it ends that way. Calling `expired` more than once must be harmless.
    static std::shared_ptr<Lease> start(Clock& clock, Instant acceptedOn, Duration duration,
                                        std::function<void()> expired);

    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // A ping sent at `sentAt` was confirmed: the lease now lasts until at least sentAt + duration.
    // A confirmation that comes when the lease has run out (or ended) does not revive it: the lease
    // expires instead.
    void confirm(Instant sentAt);
    // The operation ended: the watchdog goes, `expired` is not called.
    void stop();

    Instant deadline() const { return deadline_; }
    bool isRunning() const { return watchdog_.has_value(); }

private:
    Lease(Clock& clock, Instant deadline, Duration duration, std::function<void()> expired);
    static Task<void> watch(std::weak_ptr<Lease> lease);
    void expire();

    Clock& clock_;
    Duration duration_;
    std::function<void()> expired_;
    Instant deadline_;
    std::optional<TaskHandle<void>> watchdog_;
};

} // namespace nelvo
