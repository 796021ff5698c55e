#include "TrustedProgram.h"

#include "FileFailure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace nelvo {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& program, const char* reason) {
    std::fprintf(stderr, "nelvo-local: not starting %s: %s\n", program.c_str(), reason);
    throw FileFailure(FileFailure::io);
}

} // namespace

FileDescriptor openTrustedProgram(const std::filesystem::path& program) {
    FileDescriptor fd(::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT)
        return fd;
    if (!fd.valid())
        refuse(program, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        refuse(program, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        refuse(program, "not a regular file");
    if (info.st_uid != 0 && info.st_uid != ::getuid())
        refuse(program, "owned by another user");
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        refuse(program, "writable by group or others");
    return fd;
}

} // namespace nelvo
