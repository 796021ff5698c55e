#pragma once

#include "FileDescriptor.h"
#include "Json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nelvo {

// How the companion's processes talk to each other. Every message is one frame on a unix stream
// socket: a 4-byte big-endian length, then that many bytes of JSON (at most maxFrameBytes).
//
// Command service socket (one socketpair per call, one call per service process):
//   companion -> service  {"bookmark": …, "command": …, "writable": …}   a CommandRequest
//   service -> companion  {"result": <FileResult>}  or  {"error": "<FileFailure code>"}
//   then the service exits. The companion closing its end before the reply is the cancellation:
//   the service then kills the command and everything it started, and exits without answering.
//
// Broker channel (one socketpair made before the companion seals itself, kept for its lifetime):
//   companion -> broker   {"request": "commandService"}
//                         {"request": "keychainHelper"}
//                         {"request": "relaunch", "arguments": [<text>, …]}
//   broker -> companion   {"ok": true}  or  {"error": "<FileFailure code>"}
//   Before any request the broker sends one {"ok": true}: it has taken the programs it may start.
//   A commandService or keychainHelper "ok" carries the companion's end of a new socket to the
//   started program as SCM_RIGHTS on the frame's first byte. The broker exits when the companion's
//   end of the channel closes.
constexpr std::uint32_t maxFrameBytes = 16 * 1024 * 1024;

// The descriptor on which a command service process finds its end of the call's socket.
constexpr int serviceSocketFd = 3;
// The broker starts the command service with this argument followed by the descriptor of the
// sandbox launcher it took when the companion started, or by -1 when it found none.
constexpr const char* launcherFdArgument = "--launcher-fd";
constexpr int serviceLauncherFd = 4;

// Every frame starts with this many bytes giving its length; frameLength reads them from the start
// of `header`, which must hold at least that many.
constexpr std::size_t frameHeaderBytes = 4;
std::uint32_t frameLength(std::string_view header);

// Sends one frame, optionally with a descriptor attached. Throws std::system_error.
void writeFrame(int socket, std::string_view payload, int attachedFd = -1);

// Receives one frame; nullopt when the peer closed before sending any byte of it. A descriptor sent
// with the frame is stored in `attached` (when given; otherwise it is closed). Throws
// std::system_error on a broken or oversized frame.
std::optional<std::string> readFrame(int socket, FileDescriptor* attached = nullptr);

// What the service answers: a result or a failure code (a reply with neither is a broken service).
struct ServiceReply {
    std::optional<Json> result;
    std::optional<std::string> error;
};

std::string encodeServiceReply(const ServiceReply& reply);
// Throws RecordError when the frame is not a JSON object or "error" is not text.
ServiceReply decodeServiceReply(std::string_view frame);

} // namespace nelvo
