#include "AcceptedCommands.h"

#include <cmath>

namespace nelvo::accepted_commands {

bool remembers(const AcceptedCommands& accepted, const std::string& id, WallTime now) {
    const auto found = accepted.find(id);
    return found != accepted.end() && found->second > now - memory;
}

void remember(AcceptedCommands& accepted, const std::string& id, WallTime now) {
    const WallTime oldestKept = now - memory;
    // One walk over the map, before every command: it forgets what is too old and finds the
    // earliest of the rest (the first of equal stamps) in case room must be made.
    auto earliest = accepted.end();
    for (auto entry = accepted.begin(); entry != accepted.end();) {
        if (entry->second <= oldestKept) {
            entry = accepted.erase(entry);
            continue;
        }
        if (earliest == accepted.end() || entry->second < earliest->second)
            earliest = entry;
        ++entry;
    }
    if (accepted.size() >= capacity)
        accepted.erase(earliest);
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
