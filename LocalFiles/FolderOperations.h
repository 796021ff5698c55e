#pragma once

#include "CommandCancellation.h"
#include "FileRecords.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

// The operations perform dispatches to, each given descriptors that perform has already opened
// and confined to the folder.
namespace nelvo::FolderFiles {

// Lists the directory reached from `root` through `components`.
FileResult listDirectory(int root, std::span<const std::string> components,
                         const CommandCancellation& cancellation);

// Copies `name` from `parent` into a new staging file and reports its version and size.
FileResult readFile(int parent, const std::string& name,
                    const std::optional<std::filesystem::path>& staging,
                    const CommandCancellation& cancellation);

// Replaces `name` in `parent` with the verified staging content if it still has the expected
// version.
FileResult writeFile(const FileCommand& command, int parent, const std::string& name, bool writable,
                     const std::optional<std::filesystem::path>& staging,
                     CommandCancellation& cancellation);

} // namespace nelvo::FolderFiles
