#pragma once

#include "HubChannel.h"
#include "Json.h"

#include <exception>
#include <functional>
#include <string>

namespace nelvo {

// A hub connection before and while it is open: what the connection loop builds for each session.
// HubConnection is the real one; tests put an in-process double here. Every callback runs on the
// main thread from the event loop, never inside the call that registered it.
class HubClient : public HubChannel {
public:
    // Receives a server invocation's arguments; throws RecordError when they do not decode, and
    // the invocation is then dropped.
    using Handler = std::function<void(const Json& arguments)>;
    using StartDone = std::function<void(std::exception_ptr error)>;
    using ClosedHandler = std::function<void(std::exception_ptr error)>;

    // Called once when a started connection closes for any reason, its own stop included; the
    // error is absent for a clean close.
    virtual void onClosed(ClosedHandler handler) = 0;
    // Server invocations of `method` go to `handler`; methods without a handler are ignored.
    virtual void on(const std::string& method, Handler handler) = 0;
    // Opens the connection and completes the protocol handshake. Once per connection.
    virtual void start(StartDone done) = 0;
};

} // namespace nelvo
