#include "FolderFiles.h"

#include "CommandRunner.h"

namespace nelvo::FolderFiles {

FileResult perform(const FileCommand& command, const std::filesystem::path& root, bool writable,
                   const std::optional<std::filesystem::path>&,
                   CommandCancellation& cancellation) {
    cancellation.check();
    if (command.deadline <= std::chrono::system_clock::now())
        throw FileFailure(FileFailure::offline);
    if (command.operation == "command")
        return runCommand(command, root, writable, cancellation);
    throw FileFailure(FileFailure::accessDenied);
}

} // namespace nelvo::FolderFiles
