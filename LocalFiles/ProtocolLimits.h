#pragma once

#include <chrono>

// The time limits the companion, the command service and the server agree on. The server gives up
// on a command after these, so each side must have answered (or stopped) by then.
namespace nelvo::limits {

// A shell command runs at most this long.
inline constexpr std::chrono::seconds shellCommand{120};
// The command service answers within this time of a request: a command's run and the time to stop
// it and say so.
inline constexpr std::chrono::seconds serviceAnswer = shellCommand + std::chrono::seconds{5};
// Every other file operation, blob transfers included, ends within this time.
inline constexpr std::chrono::seconds fileOperation{170};

} // namespace nelvo::limits
