#pragma once

#include "Clock.h"

#include <QPointer>
#include <QSocketNotifier>
#include <optional>

namespace nelvo {

// Real time. Sleeps wake through one timerfd on CLOCK_BOOTTIME, so a deadline that passes while the
// machine is suspended fires as soon as it wakes. The timer is armed for the queue's next wake-up:
// at once when that is earlier than the timer, and only before the event loop blocks when it is
// later (a sleep ended early or a wake-up moved to share another's), so a burst of sleeps costs at
// most one re-arm per turn of the loop and a cancelled sleep never wakes the loop for nothing.
class SystemClock final : public Clock {
public:
    // Created on first use, on the main thread; lives until the process ends.
    static SystemClock& instance();

    Instant now() const override { return ContinuousClock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }

private:
    SystemClock();
    void watchLoop();
    void wakeChanged();
    void beforeBlocking();
    void arm(std::optional<Instant> wake);
    void timerFired();

    int timerFd_ = -1;
    // The instant the timer is armed for, when it is.
    std::optional<Instant> armed_;
    // The timer is armed earlier than the queue needs; set right before the loop blocks.
    bool laterWakePending_ = false;
    QPointer<QSocketNotifier> notifier_;
};

} // namespace nelvo
