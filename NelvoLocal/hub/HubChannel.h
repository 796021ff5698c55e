#pragma once

#include "Json.h"

#include <exception>
#include <functional>
#include <string>

namespace nelvo {

// What the session and the model need from a hub connection once it is open: calls and the stop.
// HubConnection is the real one; tests put an in-process double here. Identity matters: a session
// compares the channel it holds with the model's current one to recognise stale work.
class HubChannel {
public:
    using InvokeDone = std::function<void(std::exception_ptr error, const Json& result)>;

    virtual ~HubChannel() = default;

    // Invokes `method` and reports the server's completion, never from inside this call.
    virtual void invoke(const std::string& method, Json arguments, InvokeDone done) = 0;
    // Closes the connection at once; calls still waiting fail. Harmless when already closed.
    virtual void stop() = 0;
};

} // namespace nelvo
