#pragma once

#include "FileDescriptor.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nelvo {

// A bookmark that cannot be made or no longer leads to the folder it was made for.
class BookmarkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder a bookmark led to, held open so it cannot be swapped while in use.
struct ResolvedFolder {
    std::filesystem::path path;
    FileDescriptor directory;
    // The folder is still there, but its remembered path is no longer its canonical one (a folder
    // above it became a link): the bookmark should be renewed.
    bool stale = false;
};

// A bookmark remembers a folder by its canonical path and by its identity (device and inode), so a
// folder that was moved away and replaced by another of the same name is not mistaken for it.
//
// Bytes: "NVB1", the device and inode numbers as 8-byte little-endian integers, then the canonical
// path's bytes (no terminator).
std::string makeBookmark(const std::filesystem::path& folder);

// The remembered path, as shown to the user; nothing is opened. Throws BookmarkError.
std::filesystem::path bookmarkedPath(std::string_view bookmark);

// Opens the remembered path (the final component without following a link) and checks that it is
// still the same directory. Throws BookmarkError.
ResolvedFolder resolveBookmark(std::string_view bookmark);

// A fresh bookmark for a resolved folder, from its canonical path now. Throws BookmarkError, also
// when that path no longer leads to the folder held open.
std::string renewBookmark(const ResolvedFolder& folder);

} // namespace nelvo
