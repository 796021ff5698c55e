#include "TimerQueue.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace nelvo {

TimerQueue::Key TimerQueue::add(Instant deadline, Duration slack, Completion<void> done) {
    const Key key{deadline, sequence_++};
    // Saturated: a sleep "forever" has no instant after it.
    const Instant latest = deadline > Instant::max() - slack ? Instant::max() : deadline + slack;
    timers_.emplace(key, Timer{std::move(done), latest});
    notify();
    return key;
}

void TimerQueue::remove(const Key& key) {
    if (timers_.erase(key))
        notify();
}

std::optional<Instant> TimerQueue::nextDeadline() const {
    if (timers_.empty())
        return std::nullopt;
    return timers_.begin()->first.first;
}

std::optional<Instant> TimerQueue::nextWake() const {
    if (timers_.empty())
        return std::nullopt;
    Instant latest = Instant::max();
    for (const auto& [key, timer] : timers_)
        latest = std::min(latest, timer.latest);
    // Never before the earliest deadline: every slack is at least zero.
    const auto after = timers_.upper_bound(Key{latest, std::numeric_limits<std::uint64_t>::max()});
    return std::prev(after)->first.first;
}

int TimerQueue::fireDue(Instant now) {
    std::vector<Completion<void>> due;
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        due.push_back(std::move(timers_.begin()->second.done));
        timers_.erase(timers_.begin());
    }
    for (const auto& done : due)
        done.succeed();
    if (!due.empty())
        notify();
    return static_cast<int>(due.size());
}

void TimerQueue::notify() const {
    if (changed)
        changed();
}

} // namespace nelvo
