#include "FolderAccess.h"
#include "FolderOperations.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace nelvo::FolderFiles {

namespace {

// A listing never holds more entries than this.
constexpr std::size_t listingCap = 200;

struct CloseDirectory {
    void operator()(DIR* stream) const { ::closedir(stream); }
};
using DirectoryStream = std::unique_ptr<DIR, CloseDirectory>;

// The directory to list, on an open file description of its own: reading moves the description's
// offset, which a descriptor duplicated from the caller's would share with it.
FileDescriptor listedDirectory(int root, std::span<const std::string> components) {
    // Each step below the folder refuses links, and the last one opens a description of its own.
    if (!components.empty())
        return directory(root, components);
    FileDescriptor own(::openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own.valid())
        throw FileFailure(FileFailure::io);
    return own;
}

DirectoryStream openStream(FileDescriptor own) {
    DirectoryStream stream(::fdopendir(own.get()));
    if (!stream)
        throw FileFailure(FileFailure::io);
    // The stream owns the descriptor from here on and closes it with itself.
    (void)own.release();
    return stream;
}

// Only what a command could go on to read or list is shown: directories and singly-linked
// regular files, never links, devices, sockets or pipes.
std::optional<FileEntry> qualifyingEntry(int directory, const char* name) {
    struct stat status {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return FileEntry{.name = name, .directory = true};
    if (S_ISREG(status.st_mode) && status.st_nlink == 1)
        return FileEntry{.name = name, .directory = false};
    return std::nullopt;
}

// Names compare as people see them (composed form), code point by code point; UTF-8 byte order
// is code point order.
void sortByName(std::vector<FileEntry>& entries) {
    std::vector<std::pair<std::string, FileEntry>> keyed;
    keyed.reserve(entries.size());
    for (FileEntry& entry : entries)
        keyed.emplace_back(utf8::canonicalComposed(entry.name), std::move(entry));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.clear();
    for (auto& [key, entry] : keyed)
        entries.push_back(std::move(entry));
}

} // namespace

FileResult listDirectory(int root, std::span<const std::string> components,
                         const CommandCancellation& cancellation) {
    const DirectoryStream stream = openStream(listedDirectory(root, components));
    const int listed = ::dirfd(stream.get());
    std::vector<FileEntry> entries;
    bool truncated = false;
    while (true) {
        cancellation.check();
        errno = 0;
        const dirent* item = ::readdir(stream.get());
        if (!item) {
            if (errno != 0)
                throw FileFailure(FileFailure::io);
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        std::optional<FileEntry> entry = qualifyingEntry(listed, item->d_name);
        if (!entry)
            continue;
        if (entries.size() == listingCap) {
            truncated = true;
            break;
        }
        entries.push_back(std::move(*entry));
    }
    sortByName(entries);
    cancellation.check();
    return FileResult{.entries = std::move(entries), .truncated = truncated};
}

} // namespace nelvo::FolderFiles
