#pragma once

#include "Json.h"
#include "ReferenceDate.h"
#include "Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo {

// What a file command does. The wire names it as text, kept as received in FileCommand so that
// an unknown one still decodes; it is refused where the command is carried out.
enum class FileOperation { list, read, write, command };

// The operation a wire name stands for; nothing for a name this build does not know.
std::optional<FileOperation> fileOperationNamed(std::string_view name);

// One command to act inside one approved folder.
struct FileCommand {
    Uuid id;
    Uuid threadId;
    Uuid folderId;
    std::string operation;
    std::string path;
    std::optional<std::string> expectedVersion;
    std::optional<std::string> command;
    std::optional<std::int64_t> contentSizeBytes;
    std::optional<std::string> contentSha256;
    WallTime deadline;

    bool operator==(const FileCommand&) const = default;
};

// One line of a folder listing.
struct FileEntry {
    std::string name;
    bool directory = false;

    bool operator==(const FileEntry&) const = default;
};

// What a successful operation produced; every field is optional.
struct FileResult {
    std::optional<std::string> version;
    std::optional<std::int64_t> sizeBytes;
    std::optional<std::vector<FileEntry>> entries;
    std::optional<bool> truncated;
    std::optional<bool> saved;
    std::optional<std::string> stdoutText;
    std::optional<std::string> stderrText;
    std::optional<std::int32_t> exitCode;

    bool operator==(const FileResult&) const = default;

    // A copy that fits the delivery bound, cutting only command output; throws tooLarge when even
    // that cannot make it fit.
    FileResult boundedForDelivery() const;
};

// The answer for one command.
struct FileReply {
    Uuid id;
    bool success = false;
    std::optional<std::string> error;
    FileResult result;

    bool operator==(const FileReply&) const = default;
};

// Largest encoded result that may be delivered: 960 KiB.
constexpr std::size_t deliveryBoundBytes = 983'040;

Json toJson(const FileCommand& command);
Json toJson(const FileEntry& entry);
Json toJson(const FileResult& result);
Json toJson(const FileReply& reply);

// Each throws RecordError when a required key is missing or mistyped.
FileCommand fileCommandFromJson(const Json& json);
FileEntry fileEntryFromJson(const Json& json);
FileResult fileResultFromJson(const Json& json);
FileReply fileReplyFromJson(const Json& json);

} // namespace nelvo
