#pragma once

#include "Completion.h"
#include "Instant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace nelvo {

// Pending sleeps, earliest first; equal deadlines fire in the order they were added.
class TimerQueue {
public:
    using Key = std::pair<Instant, std::uint64_t>;

    // Called whenever the earliest deadline may have changed.
    std::function<void()> changed;

    Key add(Instant deadline, Completion<void> done);
    void remove(const Key& key);
    std::optional<Instant> nextDeadline() const;
    // Settles every timer due at `now`; returns how many.
    int fireDue(Instant now);

private:
    std::map<Key, Completion<void>> timers_;
    std::uint64_t sequence_ = 0;
};

} // namespace nelvo
