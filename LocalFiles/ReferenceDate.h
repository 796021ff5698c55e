#pragma once

#include <chrono>

namespace nelvo {

using WallTime = std::chrono::system_clock::time_point;

// Dates inside file commands are seconds, with fraction, since 2001-01-01T00:00:00Z.
constexpr std::chrono::sys_seconds referenceDate{std::chrono::seconds{978'307'200}};

// In floating point: the clock's first instant minus the reference date does not fit the clock.
inline double secondsSinceReferenceDate(WallTime time) {
    using Seconds = std::chrono::duration<double>;
    return (Seconds(time.time_since_epoch()) - Seconds(referenceDate.time_since_epoch())).count();
}

// A date beyond what the clock can hold (about 292 years either side of 1970) reads as the
// clock's last or first instant: a far deadline stays far instead of overflowing into the past.
inline WallTime fromSecondsSinceReferenceDate(double seconds) {
    using std::chrono::duration;
    // In floating point, where the clock's limits minus the reference date do not overflow. Both
    // the offset and the date it gives must fit, with a second to spare for rounding.
    constexpr duration<double> margin = std::chrono::seconds(1);
    constexpr duration<double> latest = duration<double>(WallTime::max().time_since_epoch()) -
                                        duration<double>(referenceDate.time_since_epoch()) - margin;
    constexpr duration<double> earliest =
        duration<double>(WallTime::min().time_since_epoch()) + margin;
    const duration<double> offset(seconds);
    if (!(offset > earliest)) // also NaN: an unreadable date has passed
        return WallTime::min();
    if (offset >= latest)
        return WallTime::max();
    return referenceDate + std::chrono::duration_cast<WallTime::duration>(offset);
}

} // namespace nelvo
