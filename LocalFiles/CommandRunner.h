#pragma once

#include <filesystem>

#include "CommandCancellation.h"
#include "FileRecords.h"

namespace nelvo {

// Runs a "command" operation's shell command confined to the folder. Throws FileFailure.
FileResult runCommand(const FileCommand& command, const std::filesystem::path& root, bool writable,
                      CommandCancellation& cancellation);

} // namespace nelvo
