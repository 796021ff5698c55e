#pragma once

#include "Json.h"

#include <cstdint>

namespace nelvo::test {

// One request to the hub peer's control port on loopback and its answer, on a connection of its
// own: blocking, and safe from any thread, so a test or a benchmark can wait for the peer on a
// worker while the companion keeps running on the main thread. Throws std::runtime_error when the
// peer cannot be reached or does not answer.
Json hubPeerControl(std::uint16_t port, const Json& request);

// The same for a request the peer must accept: also throws, with its answer, when it refuses.
Json acceptedHubPeerControl(std::uint16_t port, const Json& request);

} // namespace nelvo::test
