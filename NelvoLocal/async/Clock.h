#pragma once

#include "Completion.h"
#include "Instant.h"
#include "TimerQueue.h"

#include <memory>
#include <optional>

namespace nelvo {

class Clock;

// How late a sleep of `length` may end on the system clock, to share a wake-up with another sleep
// due just after it: a few milliseconds for a time limit of seconds.
constexpr Duration sleepSlack(Duration length) {
    return length / 200;
}

// One sleep on a clock; ends at its deadline (on the system clock, within its sleepSlack), or with
// TaskCancelled when the waiting task is cancelled first. Awaited once, as
// `co_await clock.sleepFor(…)`.
class [[nodiscard]] Sleep {
public:
    Sleep(std::weak_ptr<TimerQueue> timers, Instant now, Instant deadline);
    Sleep(const Sleep&) = delete;
    Sleep& operator=(const Sleep&) = delete;
    ~Sleep();

    Completion<void>::Awaiter operator co_await() const {
        return done_.wait(WhenCancelled::endWait);
    }

private:
    std::weak_ptr<TimerQueue> timers_;
    std::optional<TimerQueue::Key> key_;
    Completion<void> done_;
};

// The one source of time for protocol timing: every sleep, deadline and time limit goes through
// it. Production uses SystemClock; tests install a VirtualClock with ScopedClock.
class Clock {
public:
    virtual ~Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The current monotonic instant.
    virtual Instant now() const = 0;
    // The current calendar time, for timestamps only.
    virtual WallTime wallNow() const = 0;

    // Sleeps until `deadline`, never less; returns at once when it has passed.
    Sleep sleepUntil(Instant deadline) const { return Sleep(timers_, now(), deadline); }
    Sleep sleepFor(Duration duration) const { return sleepUntil(now() + duration); }

    // The clock in use: the system clock unless a test installed another.
    static Clock& current();

protected:
    Clock();
    TimerQueue& timers() const { return *timers_; }

private:
    std::shared_ptr<TimerQueue> timers_;
};

// Installs a clock as Clock::current() for its lifetime (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    ~ScopedClock();

private:
    Clock* previous_;
};

} // namespace nelvo
