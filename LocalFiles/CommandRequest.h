#pragma once

#include "FileRecords.h"
#include "Json.h"

#include <string>

namespace nelvo {

// What the companion asks the command service to do: one command in the folder the bookmark leads
// to. JSON: {"bookmark": <standard Base64>, "command": <FileCommand>, "writable": <bool>}.
struct CommandRequest {
    std::string bookmark;
    FileCommand command;
    bool writable = false;

    bool operator==(const CommandRequest&) const = default;
};

Json toJson(const CommandRequest& request);
// Throws RecordError when a key is missing, mistyped, or the bookmark is not Base64.
CommandRequest commandRequestFromJson(const Json& json);

} // namespace nelvo
