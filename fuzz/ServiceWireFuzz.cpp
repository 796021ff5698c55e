// The service wire: frames as the companion, the broker and the command service read them from a
// socket, and the replies and requests they carry.
#include "CommandRequest.h"
#include "FuzzCheck.h"
#include "ServiceWire.h"

#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

using namespace nelvo;
using fuzz::check;

namespace {

// More than a socket holds without a reader would block the write; no useful input is that long.
constexpr std::size_t maxInputBytes = 64 * 1024;

void decodeFrame(const std::string& frame) {
    try {
        const ServiceReply reply = decodeServiceReply(frame);
        if (reply.result || reply.error) {
            const ServiceReply again = decodeServiceReply(encodeServiceReply(reply));
            check(again.result == reply.result && (reply.result || again.error == reply.error),
                  "a service reply encodes to a frame that decodes to it");
        }
    } catch (const RecordError&) {
    }
    if (const auto json = fuzz::parsed(frame)) {
        try {
            commandRequestFromJson(*json);
        } catch (const RecordError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputBytes)
        return 0;
    int ends[2];
    check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "a socket pair");
    const FileDescriptor writer(ends[0]);
    const FileDescriptor reader(ends[1]);
    check(::write(writer.get(), data, size) == ssize_t(size), "the input fits the socket");
    ::shutdown(writer.get(), SHUT_WR);
    try {
        while (const auto frame = readFrame(reader.get())) {
            check(frame->size() <= maxFrameBytes, "a frame keeps within its limit");
            decodeFrame(*frame);
        }
    } catch (const std::system_error&) {
    }
    return 0;
}
