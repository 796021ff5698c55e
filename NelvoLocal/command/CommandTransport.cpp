#include "CommandTransport.h"

#include "FileFailure.h"
#include "ServiceWire.h"

#include <sys/socket.h>

namespace nelvo {

namespace {

void deliverReply(int connection, PendingCommand& pending) {
    std::optional<std::string> frame;
    ServiceReply reply;
    try {
        frame = readFrame(connection);
        if (frame)
            reply = decodeServiceReply(*frame);
    } catch (const std::exception&) {
        frame.reset();
    }
    if (!frame)
        return pending.fail(FileFailure(FileFailure::io));
    if (reply.error)
        return pending.fail(FileFailure::named(*reply.error));
    if (reply.result)
        return pending.finish(encodeJson(*reply.result));
    pending.fail(FileFailure(FileFailure::io));
}

} // namespace

CommandTransport::~CommandTransport() {
    invalidate();
    if (reader_.joinable())
        reader_.join();
}

void CommandTransport::send(const std::string& request, std::shared_ptr<PendingCommand> pending) {
    try {
        writeFrame(connection_.get(), request);
    } catch (const std::exception&) {
        return pending->fail(FileFailure(FileFailure::io));
    }
    reader_ = std::thread([connection = connection_.get(), pending = std::move(pending)] {
        deliverReply(connection, *pending);
    });
}

void CommandTransport::invalidate() {
    // Shutting down, unlike closing, wakes the reader and keeps the descriptor number valid.
    ::shutdown(connection_.get(), SHUT_RDWR);
}

} // namespace nelvo
