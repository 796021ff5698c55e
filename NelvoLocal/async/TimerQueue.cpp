#include "TimerQueue.h"

#include <vector>

namespace nelvo {

TimerQueue::Key TimerQueue::add(Instant deadline, Completion<void> done) {
    const Key key{deadline, sequence_++};
    const bool earliest = timers_.empty() || key < timers_.begin()->first;
    timers_.emplace(key, std::move(done));
    if (earliest && changed)
        changed();
    return key;
}

void TimerQueue::remove(const Key& key) {
    const bool earliest = !timers_.empty() && timers_.begin()->first == key;
    if (timers_.erase(key) && earliest && changed)
        changed();
}

std::optional<Instant> TimerQueue::nextDeadline() const {
    if (timers_.empty())
        return std::nullopt;
    return timers_.begin()->first.first;
}

int TimerQueue::fireDue(Instant now) {
    std::vector<Completion<void>> due;
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
        due.push_back(std::move(timers_.begin()->second));
        timers_.erase(timers_.begin());
    }
    for (const auto& done : due)
        done.succeed();
    if (!due.empty() && changed)
        changed();
    return static_cast<int>(due.size());
}

} // namespace nelvo
