#include "FolderAccess.h"
#include "FolderOperations.h"

#include <fcntl.h>

namespace nelvo::FolderFiles {

FileResult readFile(int parent, const std::string& name,
                    const std::optional<std::filesystem::path>& staging,
                    const CommandCancellation& cancellation) {
    if (!staging)
        throw FileFailure(FileFailure::io);
    const FileDescriptor source = openRegular(parent, name);
    // Exclusive creation: a file already at the staging location is never overwritten.
    const FileDescriptor target(
        ::open(staging->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!target.valid())
        throw FileFailure(FileFailure::io);
    const CopyOutcome copied = copy(source.get(), CopyTarget{target.get()}, cancellation);
    return FileResult{.version = copied.version, .sizeBytes = copied.sizeBytes};
}

} // namespace nelvo::FolderFiles
