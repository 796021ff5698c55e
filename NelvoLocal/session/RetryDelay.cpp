#include "RetryDelay.h"

#include <algorithm>

namespace nelvo {

Duration RetryDelay::nextWait(bool wasOnline) {
    const Duration base = wasOnline ? first : delay_;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const auto extra = std::chrono::duration_cast<Duration>(base * share(random_));
    delay_ = std::min<Duration>(2 * base, longest);
    return base + extra;
}

} // namespace nelvo
