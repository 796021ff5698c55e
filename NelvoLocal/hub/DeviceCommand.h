#pragma once

#include "FileRecords.h"
#include "Json.h"
#include "Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nelvo {

// One file command as the server sends it with "Command" or queues it in a welcome.
struct DeviceCommand {
    Uuid id;
    Uuid threadId;
    Uuid folderId;
    std::string operation;
    std::string path;
    std::optional<std::string> expectedVersion;
    std::optional<std::string> command;
    // Kept as the server wrote it: a command whose expiry does not parse still decodes, and intake
    // decides what to do with it.
    std::string expiresAt;
    std::optional<std::int64_t> contentSizeBytes;
    std::optional<std::string> contentSha256;
    std::optional<std::string> contentUrl;
    std::optional<std::string> uploadUrl;

    bool operator==(const DeviceCommand&) const = default;

    // The expiry as a time, absent when the text is not an internet date-time without fractions.
    std::optional<WallTime> expiry() const;

    // The file command to run, started at `startedAt`: shell commands get 120 seconds, every other
    // operation 170. The transfer locations stay with the device command.
    FileCommand fileCommand(WallTime startedAt) const;
};

// The server's answer to "Report".
struct DeviceWelcome {
    bool rotateCredential = false;
    std::vector<DeviceCommand> queued;

    bool operator==(const DeviceWelcome&) const = default;
};

// Each throws RecordError when a required key is missing or mistyped; one bad queued command makes
// the whole welcome unreadable.
DeviceCommand deviceCommandFromJson(const Json& json);
DeviceWelcome deviceWelcomeFromJson(const Json& json);

// The server-side form, for the test peer's scripts and for logging what was received.
Json toJson(const DeviceCommand& command);
Json toJson(const DeviceWelcome& welcome);

} // namespace nelvo
