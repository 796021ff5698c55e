#pragma once

#include "Json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo::hub_protocol {

// The SignalR hub protocol with its JSON encoding: every record is one JSON text followed by the
// record separator 0x1E. Records may arrive split over several WebSocket messages or several in
// one.
constexpr char recordSeparator = '\x1e';

enum class MessageType {
    invocation = 1,
    streamItem = 2,
    completion = 3,
    streamInvocation = 4,
    cancelInvocation = 5,
    ping = 6,
    close = 7,
    ack = 8,
    sequence = 9,
};

// One received message; the fields its type does not use stay empty.
struct Message {
    int type = 0; // 0 also for a type beyond an int, which is unknown like any other
    std::optional<std::string> invocationId;
    std::string target;
    Json arguments = Json::array();
    std::optional<Json> result; // present when the completion carries a result, even null
    std::optional<std::string> error;
};

// Collects received text and hands out whole records. A record growing beyond `limitBytes`
// without its separator is refused, so a misbehaving server cannot make us buffer without end.
class RecordBuffer {
public:
    explicit RecordBuffer(std::size_t limitBytes) : limitBytes_(limitBytes) {}

    // Appends received text; throws RecordError when an incomplete record exceeds the limit.
    void append(std::string_view text);
    // The next complete record without its separator, if one is buffered.
    std::optional<std::string> next();

private:
    std::size_t limitBytes_;
    std::string buffer_;
    std::size_t start_ = 0;
};

std::string handshakeRequest();
// The server's handshake answer: absent error means accepted. Throws RecordError when malformed.
std::optional<std::string> handshakeError(std::string_view record);

std::string invocation(std::string_view invocationId, std::string_view target, Json arguments);
std::string completionError(std::string_view invocationId, std::string_view error);
std::string ping();
std::string close();

// Throws RecordError for text that is not a message: not JSON, no numeric type, or fields of the
// wrong kind for its type. Unknown types decode (with their type) so newer servers are tolerated.
Message parseMessage(std::string_view record);

} // namespace nelvo::hub_protocol
