#include "DeferredClose.h"
#include "FolderAccess.h"
#include "FolderFiles.h"
#include "FolderOperations.h"
#include "SideBySide.h"
#include "Uuid.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <stdio.h>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

namespace nelvo::FolderFiles {

namespace {

[[noreturn]] void fail(FileFailure::Case kind) {
    throw FileFailure(kind);
}

// The new content's file beside the target, created owner-only under a name nobody can guess. It
// is closed and its name removed when the write ends, however it ends; after a successful rename
// the name no longer exists and the removal does nothing.
class TemporaryFile {
public:
    explicit TemporaryFile(int directory)
        : directory_(directory),
          descriptor_(
              ::openat(directory, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
        if (!descriptor_.valid())
            fail(FileFailure::io);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        descriptor_.reset();
        ::unlinkat(directory_, name_.c_str(), 0);
    }

    int descriptor() const { return descriptor_.get(); }
    const std::string& name() const { return name_; }

private:
    int directory_;
    std::string name_ = ".nelvo-" + Uuid::random().text() + ".tmp";
    FileDescriptor descriptor_;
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
// target untouched unless the new content is complete, verified and flushed. Steps that read
// different files run side by side, but fail in that order: a stale target is a conflict whatever
// became of the copy, and a failed flush is io whatever the second look at the target found.
FileResult writeFile(const FileCommand& command, int parent, const std::string& name, bool writable,
                     const std::optional<std::filesystem::path>& staging,
                     CommandCancellation& cancellation) {
    if (!hasEveryWriteField(command, writable, staging))
        fail(FileFailure::accessDenied);
    const std::string& expected = *command.expectedVersion;
    const auto requireExpected = [&] {
        FileVersion current = version(parent, name, cancellation);
        if (current.version != expected)
            fail(FileFailure::conflict);
        return current;
    };

    cancellation.check();
    std::optional<TemporaryFile> temporary;
    CopyOutcome copied;
    std::stop_source abandonCopy;
    sideBySide(
        [&] {
            try {
                requireExpected();
            } catch (...) {
                abandonCopy.request_stop(); // its outcome no longer matters
                throw;
            }
        },
        [&] {
            const FileDescriptor source(
                ::open(staging->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!source.valid())
                fail(FileFailure::io);
            temporary.emplace(parent);
            copied = copy(source.get(),
                          CopyTarget{.descriptor = temporary->descriptor(), .flushSoon = true},
                          cancellation, abandonCopy.get_token());
        });
    if (copied.sizeBytes != *command.contentSizeBytes ||
        copied.version != lowerCased(*command.contentSha256))
        fail(FileFailure::io);

    // The flush mostly waits for the disk, so the target is hashed again meanwhile. That second
    // look leaves the moment its reading began as the target's last known state.
    std::optional<FileStamp> lastSeen;
    sideBySide(
        [&] {
            if (::fsync(temporary->descriptor()) != 0)
                fail(FileFailure::io);
        },
        [&] { lastSeen = requireExpected().stamp; });

    struct stat target {};
    const bool exists = ::fstatat(parent, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
    // Catches a change made after the second look had read the target.
    if (lastSeen && !(exists && FileStamp::of(target) == *lastSeen))
        fail(FileFailure::conflict);
    if (exists && ::fchmod(temporary->descriptor(), target.st_mode & 0777) != 0)
        fail(FileFailure::io);
    // Holds the content being replaced, so that the rename only takes its name: freeing its blocks
    // is left for after the write has returned.
    FileDescriptor replaced(exists ? ::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                                   : -1);

    if (command.deadline <= std::chrono::system_clock::now())
        fail(FileFailure::offline);
    const int renameError = cancellation.commit([&] {
        return renameOntoTarget(parent, temporary->name(), name, expected == missingVersion);
    });
    if (renameError != 0)
        fail(renameError == EEXIST ? FileFailure::conflict : FileFailure::io);

    if (::fsync(parent) != 0)
        fail(FileFailure::io);
    DeferredClose::close(std::move(replaced));
    return FileResult{.version = copied.version, .sizeBytes = copied.sizeBytes, .saved = true};
}

} // namespace nelvo::FolderFiles
