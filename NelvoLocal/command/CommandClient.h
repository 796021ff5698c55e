#pragma once

#include "FileDescriptor.h"
#include "FileRecords.h"
#include "ProtocolLimits.h"
#include "async/Task.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace nelvo {

// Runs commands in the command service, one service process and one connection per call.
class CommandClient {
public:
    // Starts a fresh command service and returns the companion's end of its socket; throws
    // FileFailure: accessDenied when the service is missing, io when it cannot be started or fails
    // its identity checks. It blocks (a fork and exec), so it runs on a worker thread.
    using Connector = std::function<FileDescriptor()>;

    // The service answers within this time of the request, or the call ends with offline.
    static constexpr std::chrono::seconds replyLimit = limits::serviceAnswer;

    explicit CommandClient(Connector connect) : connect_(std::move(connect)) {}

    // Runs `command` in the folder at `root`. Refuses (accessDenied, without starting anything)
    // unless `writable` is true and the deadline is still ahead. Cancelling the calling task closes
    // the connection: the service stops the command and the call ends with io.
    Task<FileResult> run(FileCommand command, std::filesystem::path root, bool writable) const;

private:
    Connector connect_;
};

} // namespace nelvo
