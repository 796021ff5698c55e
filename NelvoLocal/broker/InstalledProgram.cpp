#include "InstalledProgram.h"

#include "FileFailure.h"
#include "ServiceWire.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nelvo::InstalledProgram {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& program, const char* reason,
                         FileFailure::Case failure = FileFailure::io) {
    std::fprintf(stderr, "nelvo-local: not starting %s: %s\n", program.c_str(), reason);
    throw FileFailure(failure);
}

[[noreturn]] void reportAndExit(int errorPipe, int error) {
    [[maybe_unused]] const auto written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// In the forked child: arrange the descriptors, then become the program.
[[noreturn]] void becomeProgram(int program, char* const* argv, int socket, int errorPipe) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Move everything we still need above the descriptors being set up.
    const int executable = ::fcntl(program, F_DUPFD_CLOEXEC, 10);
    errorPipe = ::fcntl(errorPipe, F_DUPFD_CLOEXEC, 10);
    socket = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 10) : -1;
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (executable < 0 || errorPipe < 0 || devNull < 0 || ::dup2(devNull, 0) < 0 ||
        (socket >= 0 && ::dup2(socket, serviceSocketFd) < 0))
        reportAndExit(errorPipe, errno);
    // Every other descriptor closes at exec; the error pipe thereby reports success.
    const unsigned keep = socket >= 0 ? serviceSocketFd + 1 : 3;
    if (::syscall(SYS_close_range, keep, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        reportAndExit(errorPipe, errno);
    ::syscall(SYS_execveat, executable, "", argv, environ, AT_EMPTY_PATH);
    reportAndExit(errorPipe, errno);
}

} // namespace

FileDescriptor open(const std::filesystem::path& program) {
    FileDescriptor fd(::open(program.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    // A program that is missing, or cannot be looked at, has no identity to check: access is
    // denied. Only one that is there and fails the checks below is a failed operation.
    if (!fd.valid())
        refuse(program, std::strerror(errno), FileFailure::accessDenied);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        refuse(program, std::strerror(errno), FileFailure::accessDenied);
    if (!S_ISREG(info.st_mode))
        refuse(program, "not a regular file");
    if (info.st_uid != 0 && info.st_uid != ::getuid())
        refuse(program, "owned by another user");
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        refuse(program, "writable by group or others");
    return fd;
}

void start(const FileDescriptor& program, const std::vector<std::string>& arguments, int socket,
           bool detached) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw FileFailure(FileFailure::io);
    const FileDescriptor readEnd(errorPipe[0]);
    FileDescriptor writeEnd(errorPipe[1]);

    const pid_t child = ::fork();
    if (child < 0)
        throw FileFailure(FileFailure::io);
    if (child == 0) {
        if (detached) {
            // Leave the broker's session, then let the grandchild be adopted by the system.
            ::setsid();
            const pid_t grandchild = ::fork();
            if (grandchild < 0)
                reportAndExit(writeEnd.get(), errno);
            if (grandchild > 0)
                ::_exit(0);
        }
        becomeProgram(program.get(), argv.data(), socket, writeEnd.get());
    }
    writeEnd.reset();
    if (detached)
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    int error = 0;
    ssize_t got;
    while ((got = ::read(readEnd.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got != 0) {
        std::fprintf(stderr, "nelvo-local: cannot start %s: %s\n", arguments.front().c_str(),
                     std::strerror(error));
        throw FileFailure(FileFailure::io);
    }
}

} // namespace nelvo::InstalledProgram
