#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "CommandCancellation.h"
#include "FileRecords.h"

namespace nelvo::FolderFiles {

// Largest file that may be read, written or transferred: 5,000 MiB.
constexpr std::int64_t maxBytes = 5'242'880'000;
// Longest run of one shell command.
constexpr std::chrono::seconds commandSeconds{120};

// Carries out one command inside the folder at `root` and nowhere else. Blocks; never call it on
// the main thread. Throws FileFailure.
FileResult perform(const FileCommand& command, const std::filesystem::path& root, bool writable,
                   const std::optional<std::filesystem::path>& staging,
                   CommandCancellation& cancellation);

} // namespace nelvo::FolderFiles
