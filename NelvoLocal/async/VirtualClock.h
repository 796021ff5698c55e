#pragma once

#include "Clock.h"

#include <QMetaObject>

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
    // Moves time forward by `duration`, stopping at every pending deadline on the way and letting
    // the woken tasks run before going on.
    void advance(Duration duration);

private:
    void loopIsIdle();
    static bool nothingToRun();
    static void runReadyWork();

    Instant start_;
    WallTime wallStart_;
    Instant now_;
    bool autoAdvance_ = true;
    bool advancing_ = false;
    QMetaObject::Connection idleConnection_;
};

} // namespace nelvo
