#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The median and the 99th percentile of a benchmark's timings.
struct Figures {
    double median;
    double p99;
};

inline Figures figures(std::vector<double> timings) {
    std::sort(timings.begin(), timings.end());
    const auto at = [&](double q) {
        return timings[std::min(timings.size() - 1, std::size_t(q * double(timings.size())))];
    };
    return {at(0.5), at(0.99)};
}
