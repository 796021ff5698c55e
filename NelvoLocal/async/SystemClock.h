#pragma once

#include "Clock.h"

#include <QPointer>
#include <QSocketNotifier>
#include <optional>

namespace nelvo {

// Real time. Sleeps wake through one timerfd on CLOCK_BOOTTIME armed for the earliest deadline, so
// a deadline that passes while the machine is suspended fires as soon as it wakes.
class SystemClock final : public Clock {
public:
    // Created on first use, on the main thread; lives until the process ends.
    static SystemClock& instance();

    Instant now() const override { return ContinuousClock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }

private:
    SystemClock();
    void rearm();
    void timerFired();

    int timerFd_ = -1;
    // The instant the timer is armed for, when it is.
    std::optional<Instant> armed_;
    QPointer<QSocketNotifier> notifier_;
};

} // namespace nelvo
