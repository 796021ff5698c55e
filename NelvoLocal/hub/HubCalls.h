#pragma once

#include "HubConnection.h"
#include "HubErrors.h"
#include "Json.h"
#include "async/Completion.h"
#include "async/Task.h"

#include <memory>
#include <string>

namespace nelvo::hub_calls {

// The hub connection's operations as tasks. Each holds the connection until it ends; cancelling
// the awaiting task ends the wait at once with TaskCancelled and discards a later answer.

// Completes after negotiation and the handshake; throws the start's HubError.
Task<void> start(std::shared_ptr<HubClient> hub);

// The server's result (null when it sent none); throws HubServerError for an error completion and
// HubTransportError when the connection is not open or closes first.
Task<Json> invoke(std::shared_ptr<HubChannel> hub, std::string method, Json arguments);

// The result decoded by `decode`; a result that does not decode is a HubResultError.
template <typename Result>
Task<Result> invoke(std::shared_ptr<HubChannel> hub, std::string method, Json arguments,
                    Result (*decode)(const Json&)) {
    const Json result = co_await invoke(std::move(hub), method, std::move(arguments));
    try {
        co_return decode(result);
    } catch (const RecordError& error) {
        throw HubResultError("The result of '" + method + "' does not decode: " + error.what());
    }
}

} // namespace nelvo::hub_calls
