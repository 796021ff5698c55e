#pragma once

#include <exception>
#include <string_view>

namespace nelvo {

// Why a hub session ended.
enum class HubFailure {
    unauthorized,    // the server refused the device credential
    upgradeRequired, // the server refuses this version of the device software
    transport,       // anything else: network loss, timeouts, a closed socket, an unexpected error
};

// The case name, which is also the reason text of a failure record.
std::string_view hubFailureName(HubFailure failure);

// A failure the client reported directly, otherwise the error's text searched (case-sensitively,
// in this order) for "upgrade_required", "unauthorized" and an HTTP status written as '401'.
HubFailure classifyHubFailure(const std::exception& error);
HubFailure classifyHubFailure(std::exception_ptr error);

// Text searched the same way, for errors that arrive only as text.
HubFailure classifyHubFailureText(std::string_view text);

// The reason a failure record gives for an error: "timeout" when an acknowledgement wait's own
// time limit ran out (TimedOut), otherwise the classification's case name.
std::string_view recoveryReason(const std::exception& error);
std::string_view recoveryReason(std::exception_ptr error);

} // namespace nelvo
