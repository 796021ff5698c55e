// Device records and times: commands and welcomes as the server sends them, and internet times.
#include "FuzzCheck.h"
#include "hub/DeviceCommand.h"
#include "hub/InternetTime.h"

using namespace nelvo;
using fuzz::check;

namespace {

void time(std::string_view text) {
    const auto parsed = parseInternetTime(text);
    if (!parsed)
        return;
    check(parseInternetTime(formatInternetTime(*parsed)) == parsed,
          "a parsed time is written as text that parses to it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    time(text);
    if (const auto json = fuzz::parsed(text)) {
        fuzz::checkRoundTrip(*json, deviceCommandFromJson);
        fuzz::checkRoundTrip(*json, deviceWelcomeFromJson);
        // An expiry is read from any text the server sends.
        if (json->is_object() && json->contains("expiresAt") && (*json)["expiresAt"].is_string())
            time((*json)["expiresAt"].get<std::string>());
    }
    return 0;
}
