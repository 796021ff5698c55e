#include "FolderBookmark.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nelvo {

namespace {

constexpr std::string_view magic = "NVB1";
constexpr std::size_t headerSize = magic.size() + 2 * sizeof(std::uint64_t);

void appendNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

std::uint64_t readNumber(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[std::size_t(i)]);
    return value;
}

[[noreturn]] void fail(const std::string& what, int error) {
    throw BookmarkError(what + ": " + std::strerror(error));
}

FileDescriptor openDirectory(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        fail("cannot open the folder", errno);
    return fd;
}

struct stat statOf(const FileDescriptor& fd) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        fail("cannot read the folder's identity", errno);
    return info;
}

std::string canonicalPath(const std::filesystem::path& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        fail("cannot resolve the folder", errno);
    const std::string canonical(resolved);
    std::free(resolved);
    return canonical;
}

std::string bookmarkOf(const std::string& canonical, const struct stat& info) {
    std::string bookmark(magic);
    appendNumber(bookmark, info.st_dev);
    appendNumber(bookmark, info.st_ino);
    bookmark += canonical;
    return bookmark;
}

// A path with nothing to normalize and no link anywhere on it is its own canonical path. Opened
// that way in one step, or not at all: a link on the way (or a kernel without openat2) leaves it
// to the lookup per component.
std::optional<FileDescriptor> openIfCanonical(const std::string& path) {
    if (path != "/" &&
        (path.back() == '/' || path != std::filesystem::path(path).lexically_normal().string()))
        return std::nullopt;
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    FileDescriptor fd(
        static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)));
    if (!fd.valid())
        return std::nullopt;
    return fd;
}

bool sameDirectory(const struct stat& left, const struct stat& right) {
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

} // namespace

std::string makeBookmark(const std::filesystem::path& folder) {
    const std::string canonical = canonicalPath(folder);
    return bookmarkOf(canonical, statOf(openDirectory(canonical)));
}

std::string renewBookmark(const ResolvedFolder& folder) {
    const std::string canonical = canonicalPath(folder.path);
    const struct stat held = statOf(folder.directory);
    if (!sameDirectory(statOf(openDirectory(canonical)), held))
        throw BookmarkError("the folder was replaced");
    return bookmarkOf(canonical, held);
}

std::filesystem::path bookmarkedPath(std::string_view bookmark) {
    if (bookmark.size() <= headerSize || !bookmark.starts_with(magic))
        throw BookmarkError("not a folder bookmark");
    const std::string path(bookmark.substr(headerSize));
    if (path.front() != '/' || path.find('\0') != std::string::npos)
        throw BookmarkError("not a folder bookmark");
    return path;
}

ResolvedFolder resolveBookmark(std::string_view bookmark) {
    const std::string path = bookmarkedPath(bookmark);
    const std::uint64_t device = readNumber(bookmark.substr(magic.size(), 8));
    const std::uint64_t inode = readNumber(bookmark.substr(magic.size() + 8, 8));

    std::optional<FileDescriptor> canonical = openIfCanonical(path);
    const bool knownCanonical = canonical.has_value();
    FileDescriptor directory = knownCanonical ? std::move(*canonical) : openDirectory(path);
    const struct stat info = statOf(directory);
    if (std::uint64_t(info.st_dev) != device || std::uint64_t(info.st_ino) != inode)
        throw BookmarkError("the folder was replaced");
    bool stale = false;
    if (!knownCanonical) {
        // Only the last component refuses links; one above it may have become a link since.
        char* resolved = ::realpath(path.c_str(), nullptr);
        stale = !resolved || path != resolved;
        std::free(resolved);
    }
    return ResolvedFolder{.path = path, .directory = std::move(directory), .stale = stale};
}

} // namespace nelvo
