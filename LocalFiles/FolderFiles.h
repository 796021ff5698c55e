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

// Like perform, in a folder already held open as `root`, for a caller that resolved it: the folder
// is not reached by its path a second time. Shell commands need the folder's path and are refused.
FileResult performIn(const FileCommand& command, int root, bool writable,
                     const std::optional<std::filesystem::path>& staging,
                     CommandCancellation& cancellation);

} // namespace nelvo::FolderFiles
