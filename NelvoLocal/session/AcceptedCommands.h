#pragma once

#include "ReferenceDate.h"

#include <chrono>
#include <cstddef>
#include <map>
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

// Records `id` as taken on at `now`: ids older than the memory are forgotten first, and when the
// map is still full, the one taken on earliest makes room.
void remember(AcceptedCommands& accepted, const std::string& id, WallTime now);

} // namespace accepted_commands

} // namespace nelvo
