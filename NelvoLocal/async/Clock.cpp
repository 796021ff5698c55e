#include "Clock.h"

#include "SystemClock.h"

#include <ctime>

namespace nelvo {
namespace {
Clock* installed = nullptr;
}

ContinuousClock::time_point ContinuousClock::now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

Sleep::Sleep(std::weak_ptr<TimerQueue> timers, Instant now, Instant deadline)
    : timers_(std::move(timers)) {
    if (deadline <= now)
        done_.succeed();
    else if (auto queue = timers_.lock())
        key_ = queue->add(deadline, sleepSlack(deadline - now), done_);
}

Sleep::~Sleep() {
    if (!key_)
        return;
    if (auto queue = timers_.lock())
        queue->remove(*key_);
}

Clock::Clock() : timers_(std::make_shared<TimerQueue>()) {}

Clock& Clock::current() {
    return installed ? *installed : SystemClock::instance();
}

ScopedClock::ScopedClock(Clock& clock) : previous_(installed) {
    installed = &clock;
}

ScopedClock::~ScopedClock() {
    installed = previous_;
}

} // namespace nelvo
