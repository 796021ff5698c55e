#pragma once

#include "Completion.h"
#include "Instant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace nelvo {

// Pending sleeps, earliest first; equal deadlines fire in the order they were added. Each sleep may
// end up to its slack after its deadline, so that sleeps due close together share one wake-up.
class TimerQueue {
public:
    using Key = std::pair<Instant, std::uint64_t>;

    // Called whenever the instant to wake for may have changed.
    std::function<void()> changed;

    Key add(Instant deadline, Duration slack, Completion<void> done);
    void remove(const Key& key);
    std::optional<Instant> nextDeadline() const;
    // The latest deadline that still ends every pending sleep within its slack: waking then ends
    // the earliest sleep together with those due just after it.
    std::optional<Instant> nextWake() const;
    std::size_t size() const { return timers_.size(); }
    // Settles every timer due at `now`; returns how many.
    int fireDue(Instant now);

private:
    struct Timer {
        Completion<void> done;
        Instant latest;
    };

    void notify() const;

    std::map<Key, Timer> timers_;
    std::uint64_t sequence_ = 0;
};

} // namespace nelvo
