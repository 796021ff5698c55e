#pragma once

#include <chrono>

namespace nelvo {

using WallTime = std::chrono::system_clock::time_point;

// Dates inside file commands are seconds, with fraction, since 2001-01-01T00:00:00Z.
constexpr std::chrono::sys_seconds referenceDate{std::chrono::seconds{978'307'200}};

inline double secondsSinceReferenceDate(WallTime time) {
    return std::chrono::duration<double>(time - referenceDate).count();
}

inline WallTime fromSecondsSinceReferenceDate(double seconds) {
    return referenceDate + std::chrono::duration_cast<WallTime::duration>(
                               std::chrono::duration<double>(seconds));
}

} // namespace nelvo
