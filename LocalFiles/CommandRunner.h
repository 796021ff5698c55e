#pragma once

#include "CommandCancellation.h"
#include "FileRecords.h"

#include <chrono>
#include <filesystem>

namespace nelvo {

// Runs a "command" operation's shell command confined to the folder, for at most
// limits::shellCommand or until the command's deadline. Throws FileFailure.
FileResult runCommand(const FileCommand& command, const std::filesystem::path& root, bool writable,
                      CommandCancellation& cancellation);

// The same with another time limit, so tests need not wait two minutes.
FileResult runCommand(const FileCommand& command, const std::filesystem::path& root, bool writable,
                      CommandCancellation& cancellation, std::chrono::milliseconds timeLimit);

} // namespace nelvo
