#pragma once

#include <chrono>
#include <cstdint>

namespace nelvo {

// A monotonic clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME), so a lease or a
// time limit that ran out during a suspend has run out when the machine wakes.
struct ContinuousClock {
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

using Instant = ContinuousClock::time_point;
using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;

} // namespace nelvo
