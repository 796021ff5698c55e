// Negotiation answers, and the refusal text built from a server's body.
#include "FuzzCheck.h"
#include "hub/HubErrors.h"
#include "hub/HubNegotiation.h"

#include <algorithm>

using namespace nelvo;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QString token = hub_negotiation::connectionToken(body);
        check(!token.isNull(), "an accepted answer names a connection");
    } catch (const HubError&) {
    }
    try {
        hub_negotiation::throwRefusal("Negotiation", 500, body);
    } catch (const HubError& error) {
        const std::string_view text = error.what();
        check(std::none_of(text.begin(), text.end(),
                           [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; }),
              "a refusal's text holds no control characters");
    }
    return 0;
}
