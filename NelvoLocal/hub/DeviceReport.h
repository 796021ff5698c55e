#pragma once

#include "Json.h"
#include "ReferenceDate.h"
#include "Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo {

// One approved folder as the server sees it.
struct FolderMetadata {
    Uuid id;
    std::string name;
    bool writable = false;
    // Only when the folder allows commands, is writable and full access works on this device.
    bool commandsAllowed = false;

    bool operator==(const FolderMetadata&) const = default;
};

// The first connection or report failure the server has not acknowledged yet.
struct ReportRecovery {
    Uuid id;
    WallTime failedAt;
    std::string
        source; // "handshake", "heartbeat", "folderChange", "rotation", "socketClosed", "complete"
    std::string reason; // "timeout", "unauthorized", "upgradeRequired", "transport"
    std::optional<std::string> appVersion;
    int attempts = 0;

    bool operator==(const ReportRecovery&) const = default;
};

// The device's state, sent with "Report".
struct DeviceReport {
    static constexpr int currentProtocolVersion = 2;

    int protocolVersion = currentProtocolVersion;
    std::string name;
    std::vector<FolderMetadata> folders;
    bool paused = false;
    std::optional<ReportRecovery> recovery;

    bool operator==(const DeviceReport&) const = default;

    // The computer's name as reported: its first 100 user-perceived characters, "Mac" when the
    // system gives none.
    static std::string reportedName(std::string_view systemName);
};

Json toJson(const FolderMetadata& folder);
Json toJson(const ReportRecovery& recovery);
Json toJson(const DeviceReport& report);

} // namespace nelvo
