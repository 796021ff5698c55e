// Device records and times: commands and welcomes as the server sends them, and internet times.
#include "FuzzCheck.h"
#include "hub/DeviceCommand.h"
#include "hub/InternetTime.h"

using namespace nelvo;
using fuzz::check;

namespace {

template <typename Record> void roundTrip(const Json& json, Record (*decode)(const Json&)) {
    std::optional<Record> record;
    try {
        record = decode(json);
    } catch (const RecordError&) {
        return;
    }
    check(decode(parseJson(encodeJson(toJson(*record)))) == *record,
          "a decoded device record encodes to text that decodes to it");
}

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
        roundTrip(*json, deviceCommandFromJson);
        roundTrip(*json, deviceWelcomeFromJson);
        // An expiry is read from any text the server sends.
        if (json->is_object() && json->contains("expiresAt") && (*json)["expiresAt"].is_string())
            time((*json)["expiresAt"].get<std::string>());
    }
    return 0;
}
