#pragma once

#include "FileDescriptor.h"
#include "PendingCommand.h"

#include <memory>
#include <string>
#include <thread>

namespace nelvo {

// The connection of one command-service call: sends the request once and turns whatever comes
// back into the call's outcome. The reply is read on a thread of its own.
class CommandTransport {
public:
    explicit CommandTransport(FileDescriptor connection) : connection_(std::move(connection)) {}
    ~CommandTransport();
    CommandTransport(const CommandTransport&) = delete;
    CommandTransport& operator=(const CommandTransport&) = delete;

    // Sends the request and finishes `pending` with the reply's result bytes, the FileFailure its
    // error code names (io for a code it does not know), or io when the connection ends first.
    void send(const std::string& request, std::shared_ptr<PendingCommand> pending);

    // Ends the connection for both sides: the service stops the command at once, and an unfinished
    // call ends with io. Any thread; more than once is harmless.
    void invalidate();

private:
    FileDescriptor connection_;
    std::thread reader_;
};

} // namespace nelvo
