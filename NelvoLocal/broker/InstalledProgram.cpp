#include "InstalledProgram.h"

#include "FileFailure.h"
#include "ServiceWire.h"
#include "TrustedProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nelvo::InstalledProgram {

namespace {

[[noreturn]] void reportAndExit(int errorPipe, int error) {
    [[maybe_unused]] const auto written = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// In the forked child: arrange the descriptors, then become the program.
[[noreturn]] void becomeProgram(int program, char* const* argv, const std::vector<int>& handed,
                                int errorPipe) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Move everything we still need above the descriptors being set up.
    constexpr int above = 10;
    const int executable = ::fcntl(program, F_DUPFD_CLOEXEC, above);
    errorPipe = ::fcntl(errorPipe, F_DUPFD_CLOEXEC, above);
    std::vector<int> moved;
    for (const int fd : handed)
        moved.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, above));
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (executable < 0 || errorPipe < 0 || devNull < 0 || ::dup2(devNull, 0) < 0)
        reportAndExit(errorPipe, errno);
    for (std::size_t index = 0; index < moved.size(); ++index)
        if (moved[index] < 0 || ::dup2(moved[index], serviceSocketFd + int(index)) < 0)
            reportAndExit(errorPipe, errno);
    // Every other descriptor closes at exec; the error pipe thereby reports success.
    const unsigned keep = serviceSocketFd + unsigned(moved.size());
    if (::syscall(SYS_close_range, keep, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        reportAndExit(errorPipe, errno);
    ::syscall(SYS_execveat, executable, "", argv, environ, AT_EMPTY_PATH);
    reportAndExit(errorPipe, errno);
}

} // namespace

FileDescriptor sealedCopy(const std::filesystem::path& program, bool executeOnly) {
    const FileDescriptor file = openTrustedProgram(program);
    // A program that is not there has no identity to check: access is denied. Only one that is
    // there and fails the checks is a failed operation.
    if (!file.valid())
        throw FileFailure(FileFailure::accessDenied);
    constexpr unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    constexpr unsigned mfdExec = 0x10; // MFD_EXEC, newer than this system's headers
    // Systems that make memory files non-executable by default want executability asked for;
    // kernels before 6.3 know no such flag.
    FileDescriptor copy(::memfd_create(program.filename().c_str(), flags | mfdExec));
    if (!copy.valid() && errno == EINVAL)
        copy = FileDescriptor(::memfd_create(program.filename().c_str(), flags));
    struct stat info {};
    if (!copy.valid() || ::fstat(file.get(), &info) != 0)
        throw FileFailure(FileFailure::io);
    for (off_t offset = 0; offset < info.st_size;)
        if (::sendfile(copy.get(), file.get(), &offset, std::size_t(info.st_size - offset)) <= 0)
            throw FileFailure(FileFailure::io);
    constexpr int seals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    if (::fchmod(copy.get(), executeOnly ? S_IXUSR : S_IRUSR | S_IXUSR) != 0 ||
        ::fcntl(copy.get(), F_ADD_SEALS, seals) != 0)
        throw FileFailure(FileFailure::io);
    return copy;
}

void start(const FileDescriptor& program, const std::vector<std::string>& arguments,
           const std::vector<int>& handed, bool detached) {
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
        becomeProgram(program.get(), argv.data(), handed, writeEnd.get());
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
