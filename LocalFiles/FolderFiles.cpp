#include "FolderFiles.h"

#include "CommandRunner.h"
#include "FolderAccess.h"
#include "FolderOperations.h"
#include "PathComponents.h"

#include <fcntl.h>

namespace nelvo::FolderFiles {

FileResult perform(const FileCommand& command, const std::filesystem::path& root, bool writable,
                   const std::optional<std::filesystem::path>& staging,
                   CommandCancellation& cancellation) {
    cancellation.check();
    if (command.deadline <= std::chrono::system_clock::now())
        throw FileFailure(FileFailure::offline);
    const std::optional<FileOperation> operation = fileOperationNamed(command.operation);
    if (operation == FileOperation::command)
        return runCommand(command, root, writable, cancellation);

    // An unknown operation is refused only after the path checks, like every other.
    const bool isList = operation == FileOperation::list;
    const std::vector<std::string> components = pathComponents(command.path, isList);
    const FileDescriptor rootDirectory(
        ::open(root.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!rootDirectory.valid())
        throw FileFailure(FileFailure::accessDenied);
    if (isList)
        return listDirectory(rootDirectory.get(), components, cancellation);

    if (components.empty())
        throw FileFailure(FileFailure::accessDenied);
    const std::string& name = components.back();
    const FileDescriptor parent =
        directory(rootDirectory.get(), std::span(components).first(components.size() - 1));
    if (operation == FileOperation::read)
        return readFile(parent.get(), name, staging, cancellation);
    if (operation == FileOperation::write)
        return writeFile(command, parent.get(), name, writable, staging, cancellation);
    throw FileFailure(FileFailure::accessDenied);
}

} // namespace nelvo::FolderFiles
