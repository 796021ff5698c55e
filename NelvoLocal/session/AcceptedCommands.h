#pragma once

#include "ReferenceDate.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace nelvo {

// Command ids already taken on (canonical upper-case text), with when each was taken on. The
// server may offer a command again (after a reconnection, in a later report); it must never run
// twice, even when the first attempt was never acknowledged.
using AcceptedCommands = std::map<std::string, WallTime>;

namespace accepted_commands {

// How long an id is remembered, and how many ids at most.
inline constexpr std::chrono::seconds memory{604'800};
inline constexpr std::size_t capacity = 1024;

// Whether `id` was taken on less than the memory ago; an older entry waits for the next record to
// be pruned, but no longer counts.
bool remembers(const AcceptedCommands& accepted, const std::string& id, WallTime now);

// Records `id` as taken on at `now`: ids older than the memory are forgotten first, and when the
// map is still full, the one taken on earliest makes room.
void remember(AcceptedCommands& accepted, const std::string& id, WallTime now);

// Records `id` found again in a store at start-up: a newer stamp already held wins; otherwise it
// is remembered as when it was taken on.
void merge(AcceptedCommands& accepted, const std::string& id, WallTime at);

// A stored stamp (seconds since the reference date) as a time, or nothing when it is not a number
// of seconds any clock could hold.
std::optional<WallTime> storedStamp(double seconds);

} // namespace accepted_commands

} // namespace nelvo
