#pragma once

#include "Connection.h"
#include "hub/HubClient.h"

#include <memory>

namespace nelvo {

// The hub connection of one session: the server's device hub, the device token on every request,
// the client's own time limits.
std::shared_ptr<HubClient> buildDeviceHub(const Connection& connection);

} // namespace nelvo
