#pragma once

#include "CommandCancellation.h"
#include "FileRecords.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace nelvo::FolderFiles {

// Largest file that may be read, written or transferred: 5,000 MiB.
constexpr std::int64_t maxBytes = 5'242'880'000;

// Carries out one command inside the folder at `root` and nowhere else. Blocks; never call it on
// the main thread. Throws FileFailure.
FileResult perform(const FileCommand& command, const std::filesystem::path& root, bool writable,
                   const std::optional<std::filesystem::path>& staging,
                   CommandCancellation& cancellation);

} // namespace nelvo::FolderFiles
