#pragma once

#include "async/Clock.h"
#include "async/Task.h"
#include "hub/DeviceCommand.h"
#include "hub/DeviceReport.h"
#include "hub/HubChannel.h"

#include <chrono>
#include <memory>
#include <string>

namespace nelvo::hub_exchanges {

// The server answers "Report" and "RotateCredential" within this, whatever the network does.
inline constexpr Duration answerLimit = std::chrono::seconds(5);

// Sends "Report" and returns the server's welcome; fails with the call's error, a HubResultError
// for an answer that is not a welcome, or TimedOut after answerLimit.
Task<DeviceWelcome> report(std::shared_ptr<HubChannel> hub, DeviceReport report);

// Asks the server for a new device token ("RotateCredential"); fails like report(), and with a
// HubResultError for an answer that is not a non-empty text.
Task<std::string> rotateCredential(std::shared_ptr<HubChannel> hub);

} // namespace nelvo::hub_exchanges
