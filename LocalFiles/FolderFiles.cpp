#include "FolderFiles.h"

#include "CommandRunner.h"
#include "FolderAccess.h"
#include "FolderOperations.h"
#include "PathComponents.h"

#include <fcntl.h>

namespace nelvo::FolderFiles {

namespace {

void checkStillWanted(const FileCommand& command, const CommandCancellation& cancellation) {
    cancellation.check();
    if (command.deadline <= std::chrono::system_clock::now())
        throw FileFailure(FileFailure::offline);
}

FileResult fileOperation(const FileCommand& command, std::optional<FileOperation> operation,
                         int root, bool writable,
                         const std::optional<std::filesystem::path>& staging,
                         CommandCancellation& cancellation) {
    // An unknown operation is refused only after the path checks, like every other.
    const bool isList = operation == FileOperation::list;
    const std::vector<std::string> components = pathComponents(command.path, isList);
    if (isList)
        return listDirectory(root, components, cancellation);

    if (components.empty())
        throw FileFailure(FileFailure::accessDenied);
    const std::string& name = components.back();
    const FileDescriptor parent =
        directory(root, std::span(components).first(components.size() - 1));
    if (operation == FileOperation::read)
        return readFile(parent.get(), name, staging, cancellation);
    if (operation == FileOperation::write)
        return writeFile(command, parent.get(), name, writable, staging, cancellation);
    throw FileFailure(FileFailure::accessDenied);
}

} // namespace

FileResult perform(const FileCommand& command, const std::filesystem::path& root, bool writable,
                   const std::optional<std::filesystem::path>& staging,
                   CommandCancellation& cancellation) {
    checkStillWanted(command, cancellation);
    const std::optional<FileOperation> operation = fileOperationNamed(command.operation);
    if (operation == FileOperation::command)
        return runCommand(command, root, writable, cancellation);
    const FileDescriptor rootDirectory(
        ::open(root.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!rootDirectory.valid())
        throw FileFailure(FileFailure::accessDenied);
    return fileOperation(command, operation, rootDirectory.get(), writable, staging, cancellation);
}

FileResult performIn(const FileCommand& command, int root, bool writable,
                     const std::optional<std::filesystem::path>& staging,
                     CommandCancellation& cancellation) {
    checkStillWanted(command, cancellation);
    const std::optional<FileOperation> operation = fileOperationNamed(command.operation);
    if (operation == FileOperation::command)
        throw FileFailure(FileFailure::accessDenied);
    return fileOperation(command, operation, root, writable, staging, cancellation);
}

} // namespace nelvo::FolderFiles
