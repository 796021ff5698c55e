#pragma once

#include "CommandCancellation.h"
#include "FileDescriptor.h"
#include "FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

// The descriptor-relative steps every folder operation is built from. Nothing here follows a
// symbolic link or resolves a path string, so a name can only reach what the directory holds.
namespace nelvo::FolderFiles {

// The version of a file that does not exist.
constexpr std::string_view missingVersion = "missing";
// Files are streamed in pieces of this size, never held whole.
constexpr std::size_t copyBufferBytes = 1'048'576;

struct CopyOutcome {
    std::string version;
    std::int64_t sizeBytes = 0;
    // The source as the copy found it before reading a byte.
    FileStamp stamp;
};

struct CopyTarget {
    int descriptor;
    // For content that is flushed right after the copy: the copy starts the disk writing as it
    // goes, so the flush finds little left to do.
    bool flushSoon = false;
};

struct FileVersion {
    std::string version;
    // Absent when there is no such entry.
    std::optional<FileStamp> stamp;
};

// The directory reached from `from` through `components`, one component at a time, refusing a
// symbolic link or non-directory anywhere on the way: accessDenied (io if `from` cannot be
// duplicated).
FileDescriptor directory(int from, std::span<const std::string> components);

// Opens `name` in `directory` for reading, only if it is a regular file with exactly one hard
// link: notFound, accessDenied or tooLarge otherwise. Never blocks on a named pipe.
FileDescriptor openRegular(int directory, const std::string& name);

// Hashes the source, copying it into `destination` when one is given, and confirms the source did
// not change meanwhile: cancelled, tooLarge, io or conflict. A stop requested through `abandon`
// ends it as cancelled too.
CopyOutcome copy(int source, std::optional<CopyTarget> destination,
                 const CommandCancellation& cancellation, const std::stop_token& abandon = {});

// The version of `name` in `directory`, or missingVersion when there is no such entry.
FileVersion version(int directory, const std::string& name,
                    const CommandCancellation& cancellation);

} // namespace nelvo::FolderFiles
