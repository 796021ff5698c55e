#pragma once

#include "Clock.h"

#include <QMetaObject>
#include <QTimer>

namespace nelvo {

// Test time. It stands still while anything is ready to run; when the main event loop is about to
// block with nothing to do (no coroutine ready, no worker job out), it jumps to the next pending
// sleep and wakes it. Minutes of protocol time pass in milliseconds, in a deterministic order.
// Needs Qt's Unix event dispatcher (QT_NO_GLIB=1, set by the tests' main), the one that reports
// "about to block" only when nothing is queued.
class VirtualClock final : public Clock {
public:
    static constexpr Instant defaultStart = Instant(std::chrono::hours(1000));

    explicit VirtualClock(Instant start = defaultStart,
                          WallTime wallStart = WallTime(std::chrono::seconds(1'767'225'600)));
    ~VirtualClock() override;

    Instant now() const override { return now_; }
    WallTime wallNow() const override;

    // Off: time moves only through advance().
    void setAutoAdvance(bool on) { autoAdvance_ = on; }
    // For tests whose peers answer in real time (a server on loopback, another process): jump only
    // after the loop has stayed idle this long in real time with no task resumed meanwhile. Zero,
    // the default, jumps as soon as the loop is idle.
    void setIdleGrace(std::chrono::milliseconds grace) { idleGrace_ = grace; }
    // Moves time forward by `duration`, stopping at every pending deadline on the way and letting
    // the woken tasks run before going on.
    void advance(Duration duration);
    // Runs everything that is ready without moving time.
    void settle();
    // Sleeps not yet woken: a finished piece of work should leave none behind.
    std::size_t pendingSleeps() const { return timers().size(); }

private:
    void loopIsIdle();
    void graceEnded();
    void jumpToNextDeadline();
    static bool nothingToRun();

    Instant start_;
    WallTime wallStart_;
    Instant now_;
    bool autoAdvance_ = true;
    bool advancing_ = false;
    std::chrono::milliseconds idleGrace_{0};
    QTimer graceTimer_;
    std::uint64_t resumptionsAtIdle_ = 0;
    QMetaObject::Connection idleConnection_;
};

} // namespace nelvo
