#include "AcceptedCommands.h"

#include <algorithm>

namespace nelvo::accepted_commands {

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

} // namespace nelvo::accepted_commands
