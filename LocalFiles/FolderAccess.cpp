#include "FolderAccess.h"

#include "FolderFiles.h"
#include "PipelinedSha256.h"
#include "WriteFully.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nelvo::FolderFiles {

namespace {

// How much written content a copy for a flush lets gather before it starts the disk writing.
constexpr std::int64_t writeBehindBytes = 8 << 20;

[[noreturn]] void fail(FileFailure::Case kind) {
    throw FileFailure(kind);
}

void writeAll(int fd, const char* data, std::size_t size) {
    try {
        writeFully(fd, data, size);
    } catch (const std::system_error&) {
        fail(FileFailure::io);
    }
}

bool sameModificationTime(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

FileDescriptor directory(int from, std::span<const std::string> components) {
    FileDescriptor current(::fcntl(from, F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        fail(FileFailure::io);
    for (const std::string& component : components) {
        FileDescriptor next(::openat(current.get(), component.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!next.valid())
            fail(FileFailure::accessDenied);
        current = std::move(next);
    }
    return current;
}

FileDescriptor openRegular(int directory, const std::string& name) {
    FileDescriptor file(
        ::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        fail(errno == ENOENT ? FileFailure::notFound : FileFailure::accessDenied);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
        fail(FileFailure::accessDenied);
    if (status.st_size > maxBytes)
        fail(FileFailure::tooLarge);
    return file;
}

CopyOutcome copy(int source, std::optional<CopyTarget> destination,
                 const CommandCancellation& cancellation, const std::stop_token& abandon) {
    struct stat before {};
    if (::fstat(source, &before) != 0)
        fail(FileFailure::io);
    // The bytes are hashed on a second thread while this one reads the next piece and writes this
    // one out; both only read a piece once it is in the buffer, so the copy is what was hashed.
    PipelinedSha256 hash(copyBufferBytes);
    std::int64_t total = 0;
    std::int64_t writingStarted = 0;
    while (true) {
        cancellation.check();
        if (abandon.stop_requested())
            fail(FileFailure::cancelled);
        const std::span<char> buffer = hash.next();
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(FileFailure::io);
        if (n == 0)
            break;
        total += n;
        if (total > maxBytes)
            fail(FileFailure::tooLarge);
        hash.submit(static_cast<std::size_t>(n));
        if (!destination)
            continue;
        writeAll(destination->descriptor, buffer.data(), static_cast<std::size_t>(n));
        if (destination->flushSoon && total - writingStarted >= writeBehindBytes) {
            // Only a hint, so its failure is not one: the flush decides.
            ::sync_file_range(destination->descriptor, writingStarted, total - writingStarted,
                              SYNC_FILE_RANGE_WRITE);
            writingStarted = total;
        }
    }
    struct stat after {};
    if (::fstat(source, &after) != 0 || before.st_size != after.st_size || after.st_size != total ||
        !sameModificationTime(before, after))
        fail(FileFailure::conflict);
    return CopyOutcome{
        .version = hash.hexDigest(), .sizeBytes = total, .stamp = FileStamp::of(before)};
}

FileVersion version(int directory, const std::string& name,
                    const CommandCancellation& cancellation) {
    struct stat status {};
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return FileVersion{.version = std::string(missingVersion)};
        fail(FileFailure::io);
    }
    const FileDescriptor file = openRegular(directory, name);
    CopyOutcome read = copy(file.get(), std::nullopt, cancellation);
    return FileVersion{.version = std::move(read.version), .stamp = read.stamp};
}

} // namespace nelvo::FolderFiles
