#include "AcceptedCommands.h"

#include <algorithm>
#include <cmath>

namespace nelvo::accepted_commands {

bool remembers(const AcceptedCommands& accepted, const std::string& id, WallTime now) {
    const auto found = accepted.find(id);
    return found != accepted.end() && found->second > now - memory;
}

void remember(AcceptedCommands& accepted, const std::string& id, WallTime now) {
    const WallTime oldestKept = now - memory;
    std::erase_if(accepted, [oldestKept](const auto& entry) { return entry.second <= oldestKept; });
    if (accepted.size() >= capacity) {
        // min_element keeps the first of equal stamps.
        const auto earliest = std::min_element(
            accepted.begin(), accepted.end(),
            [](const auto& left, const auto& right) { return left.second < right.second; });
        accepted.erase(earliest);
    }
    accepted[id] = now;
}

void merge(AcceptedCommands& accepted, const std::string& id, WallTime at) {
    const auto found = accepted.find(id);
    if (found == accepted.end() || found->second < at)
        remember(accepted, id, at);
}

std::optional<WallTime> storedStamp(double seconds) {
    // Far beyond any real date, a number would overflow the time type.
    constexpr double maxSeconds = 1e11;
    if (!(std::abs(seconds) < maxSeconds))
        return std::nullopt;
    return fromSecondsSinceReferenceDate(seconds);
}

} // namespace nelvo::accepted_commands
