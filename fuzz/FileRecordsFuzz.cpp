// Command and reply records: file commands, replies and results, and the command service request.
#include "CommandRequest.h"
#include "FileRecords.h"
#include "FuzzCheck.h"

#include <chrono>

using namespace nelvo;
using fuzz::check;

namespace {

// The deadline travels as a double of seconds, which far from the reference date holds only
// microseconds, so it comes back within a few of them.
void commandRoundTrip(const Json& json) {
    std::optional<FileCommand> command;
    try {
        command = fileCommandFromJson(json);
    } catch (const RecordError&) {
        return;
    }
    FileCommand again = fileCommandFromJson(parseJson(encodeJson(toJson(*command))));
    const auto drift = again.deadline - command->deadline;
    check(drift < std::chrono::microseconds{10} && drift > -std::chrono::microseconds{10},
          "a command's deadline survives encoding");
    again.deadline = command->deadline;
    check(again == *command, "a decoded command encodes to text that decodes to it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Json> json = fuzz::parsed(fuzz::text(data, size));
    if (!json)
        return 0;
    commandRoundTrip(*json);
    fuzz::checkRoundTrip(*json, fileReplyFromJson);
    fuzz::checkRoundTrip(*json, fileResultFromJson);
    try {
        commandRequestFromJson(*json);
    } catch (const RecordError&) {
    }
    return 0;
}
