#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace nelvo {

// What a file's status tells about it without reading it: writing to the file changes its size or
// times (the change time cannot be set back), and putting another file under its name changes its
// identity.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    static FileStamp of(const struct stat& status) {
        return {status.st_dev,         status.st_ino,          status.st_size,
                status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec,
                status.st_ctim.tv_nsec};
    }
    bool operator==(const FileStamp&) const = default;
};

} // namespace nelvo
