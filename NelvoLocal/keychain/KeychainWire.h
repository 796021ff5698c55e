#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nelvo::keychain_wire {

// The companion and nelvo-keychain, its keyring helper, speak over one private socket pair (the
// helper's end is its descriptor 3), one call per helper process, in ServiceWire frames:
//   companion -> helper   {"operation": "load" | "delete"}  or  {"operation": "save", "secret": …}
//   helper -> companion   {"ok": true}, with "secret" after a load that found the item,
//                         or {"error": "<what the keyring answered>"}
// then the helper exits. The companion closes its sending side after the request.
constexpr int helperSocketFd = 3;
// The stored connection is a few hundred bytes; anything longer is not a reply.
constexpr std::size_t maxFrameBytes = 64 * 1024;
// How long a helper may take to answer once started: the companion stops waiting then, and the
// helper ends itself. A healthy keyring answers within a second; this leaves room for a slow bus.
constexpr std::chrono::seconds timeLimit{30};

enum class Operation { load, save, remove };

struct Request {
    Operation operation;
    std::string secret; // save only
};

struct Reply {
    std::optional<std::string> secret; // what a load found
    std::optional<std::string> error;  // set when the keyring refused or found nothing
};

std::string encodeRequest(const Request& request);
// Nothing unless `frame` is exactly one of the requests above.
std::optional<Request> decodeRequest(std::string_view frame);

std::string encodeReply(const Reply& reply);
// Nothing unless `frame` is exactly one of the replies above.
std::optional<Reply> decodeReply(std::string_view frame);

} // namespace nelvo::keychain_wire
