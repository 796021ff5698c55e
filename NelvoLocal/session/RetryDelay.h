#pragma once

#include "async/Instant.h"

#include <chrono>
#include <random>

namespace nelvo {

// The connection loop's back-off: the delay doubles from 1 s up to 30 s, and every wait adds a
// random extra of up to one delay, drawn anew each time, so that devices cut off together do not
// all come back in the same second.
class RetryDelay {
public:
    static constexpr Duration first = std::chrono::seconds(1);
    static constexpr Duration longest = std::chrono::seconds(30);

    // Draws its extras from `random`, which outlives it.
    explicit RetryDelay(std::mt19937_64& random) : random_(random) {}

    // Back to the first delay.
    void reset() { delay_ = first; }

    // The wait after a transport failure. An online session that broke starts again from the first
    // delay; a failure while offline carries the running delay on.
    Duration nextWait(bool wasOnline);

private:
    std::mt19937_64& random_;
    Duration delay_ = first;
};

} // namespace nelvo
