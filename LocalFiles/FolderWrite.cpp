#include "FolderAccess.h"
#include "FolderFiles.h"
#include "FolderOperations.h"
#include "Uuid.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nelvo::FolderFiles {

namespace {

[[noreturn]] void fail(FileFailure::Case kind) {
    throw FileFailure(kind);
}

// Removes the temporary name when the write ends, however it ends. After a successful rename the
// name no longer exists and the removal does nothing.
class TemporaryName {
public:
    TemporaryName(int directory) : directory_(directory) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() { ::unlinkat(directory_, name_.c_str(), 0); }

    const std::string& name() const { return name_; }

private:
    int directory_;
    std::string name_ = ".nelvo-" + Uuid::random().text() + ".tmp";
};

std::string lowerCased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool hasEveryWriteField(const FileCommand& command, bool writable,
                        const std::optional<std::filesystem::path>& staging) {
    return writable && staging && command.expectedVersion && command.contentSha256 &&
           command.contentSizeBytes && *command.contentSizeBytes <= maxBytes;
}

// Moves the verified temporary file onto the target. "missing" promises that no file is there, so
// that case must fail rather than replace one that appeared meanwhile.
int renameOntoTarget(int parent, const std::string& from, const std::string& to,
                     bool mustNotExist) {
    const int result = mustNotExist
                           ? ::renameat2(parent, from.c_str(), parent, to.c_str(), RENAME_NOREPLACE)
                           : ::renameat(parent, from.c_str(), parent, to.c_str());
    return result == 0 ? 0 : errno;
}

} // namespace

// There is no file coordinator on Linux: the steps run directly, in the order that keeps the
// target untouched unless the new content is complete, verified and flushed.
FileResult writeFile(const FileCommand& command, int parent, const std::string& name, bool writable,
                     const std::optional<std::filesystem::path>& staging,
                     CommandCancellation& cancellation) {
    if (!hasEveryWriteField(command, writable, staging))
        fail(FileFailure::accessDenied);
    const std::string& expected = *command.expectedVersion;

    cancellation.check();
    if (version(parent, name, cancellation) != expected)
        fail(FileFailure::conflict);

    const FileDescriptor source(::open(staging->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid())
        fail(FileFailure::io);
    const TemporaryName temporaryName(parent);
    FileDescriptor temporary(::openat(parent, temporaryName.name().c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!temporary.valid())
        fail(FileFailure::io);

    const CopyOutcome copied = copy(source.get(), temporary.get(), cancellation);
    if (copied.sizeBytes != *command.contentSizeBytes ||
        copied.version != lowerCased(*command.contentSha256) || ::fsync(temporary.get()) != 0)
        fail(FileFailure::io);

    if (version(parent, name, cancellation) != expected)
        fail(FileFailure::conflict);
    struct stat target {};
    if (::fstatat(parent, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fchmod(temporary.get(), target.st_mode & 0777) != 0)
        fail(FileFailure::io);

    if (command.deadline <= std::chrono::system_clock::now())
        fail(FileFailure::offline);
    const int renameError = cancellation.commit([&] {
        return renameOntoTarget(parent, temporaryName.name(), name, expected == missingVersion);
    });
    if (renameError != 0)
        fail(renameError == EEXIST ? FileFailure::conflict : FileFailure::io);

    if (::fsync(parent) != 0)
        fail(FileFailure::io);
    return FileResult{.version = copied.version, .sizeBytes = copied.sizeBytes, .saved = true};
}

} // namespace nelvo::FolderFiles
