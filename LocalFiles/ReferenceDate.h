#pragma once

#include <chrono>

namespace nelvo {

using WallTime = std::chrono::system_clock::time_point;

// Dates inside file commands are seconds, with fraction, since 2001-01-01T00:00:00Z.
constexpr std::chrono::sys_seconds referenceDate{std::chrono::seconds{978'307'200}};

inline double secondsSinceReferenceDate(WallTime time) {
    return std::chrono::duration<double>(time - referenceDate).count();
}

// The clock counts nanoseconds from 1970 and reaches about 292 years either way; 250 years around
// the reference date stay inside, with every real date.
constexpr double maxSecondsFromReferenceDate = 250 * 365.25 * 86'400;

// Whether the seconds name a time the clock can hold; anything else must not be converted.
inline bool isWithinClockRange(double secondsSinceReferenceDate) {
    return secondsSinceReferenceDate >= -maxSecondsFromReferenceDate &&
           secondsSinceReferenceDate <= maxSecondsFromReferenceDate;
}

inline WallTime fromSecondsSinceReferenceDate(double seconds) {
    return referenceDate +
           std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(seconds));
}

} // namespace nelvo
