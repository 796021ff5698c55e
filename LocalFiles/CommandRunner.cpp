#include "CommandRunner.h"

#include "BoundedOutput.h"
#include "FileDescriptor.h"
#include "FolderFiles.h"
#include "PathComponents.h"
#include "ProtocolLimits.h"
#include "SandboxedProcess.h"
#include "Utf8.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

namespace nelvo {

namespace {

// Longest command text, in bytes of UTF-8.
constexpr std::size_t maxCommandBytes = 16'384;
constexpr std::chrono::milliseconds pollingPause{10};

// True when the text holds nothing but white space and line breaks, Unicode's included.
bool isBlank(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t offset = 0; offset < length;) {
        UChar32 scalar;
        U8_NEXT(bytes, offset, length, scalar);
        if (scalar < 0 || !u_isUWhiteSpace(scalar))
            return false;
    }
    return true;
}

FileFailure denied() {
    return FileFailure(FileFailure::accessDenied);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        throw denied();
    return buffer;
}

const std::string& checkedCommand(const FileCommand& command, bool writable) {
    if (!writable || !command.command)
        throw denied();
    const std::string& text = *command.command;
    if (isBlank(text))
        throw denied();
    if (text.size() > maxCommandBytes)
        throw denied();
    return text;
}

// Opened from the folder's descriptor, so renaming directories meanwhile cannot move it outside:
// links inside the folder are followed, but the kernel refuses any step that leaves it. The
// directory is entered through this descriptor, not by its path again.
FileDescriptor workingDirectory(const std::string& path, const std::string& folder) {
    const FileDescriptor root(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        throw denied();
    std::string relative = ".";
    for (const std::string& component : pathComponents(path, true))
        relative += "/" + component;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    FileDescriptor directory(
        static_cast<int>(syscall(SYS_openat2, root.get(), relative.c_str(), &how, sizeof how)));
    if (!directory.valid())
        throw denied();
    // Like a path that names a file, this fails when the command would be started.
    struct stat status {};
    if (fstat(directory.get(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw FileFailure(FileFailure::io);
    return directory;
}

int exitCode(int status) {
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

FileResult runCommand(const FileCommand& command, const std::filesystem::path& root, bool writable,
                      CommandCancellation& cancellation) {
    return runCommand(command, root, writable, cancellation, limits::shellCommand);
}

FileResult runCommand(const FileCommand& command, const std::filesystem::path& root, bool writable,
                      CommandCancellation& cancellation, std::chrono::milliseconds timeLimit) {
    const std::string& text = checkedCommand(command, writable);
    const std::string folder = resolved(root.string());
    const FileDescriptor directory = workingDirectory(command.path, folder);

    SandboxedProcess process(folder, directory.get(), text);
    BoundedOutput output;
    BoundedOutput error;
    // The deadline is wall-clock time; counting down on the monotonic clock keeps a clock change
    // from shortening or stretching the run.
    const auto untilDeadline = command.deadline - std::chrono::system_clock::now();
    const auto stopTime = std::chrono::steady_clock::now() +
                          std::min<std::chrono::steady_clock::duration>(timeLimit, untilDeadline);
    if (cancellation.isCancelled()) {
        process.killGroup(true);
        throw FileFailure(FileFailure::cancelled);
    }

    bool exited = false;
    while (true) {
        output.drain(process.outputFd());
        error.drain(process.errorFd());
        if (exited)
            break;
        // Background processes may hold the pipes open forever: one more pass after the leader
        // ends collects what is already written, and the group is killed below.
        if (process.hasExited()) {
            exited = true;
        } else if (std::chrono::steady_clock::now() >= stopTime) {
            process.killGroup(true);
            throw FileFailure(FileFailure::offline);
        } else {
            process.pause(pollingPause, !output.ended(), !error.ended());
        }
        if (cancellation.isCancelled()) {
            process.killGroup(true);
            throw FileFailure(FileFailure::cancelled);
        }
    }

    const FileResult result{.truncated = output.truncated() || error.truncated(),
                            .stdoutText = utf8::decodeLossy(output.bytes()),
                            .stderrText = utf8::decodeLossy(error.bytes()),
                            .exitCode = exitCode(process.waitStatus())};
    // Whatever the command left behind ends with it, whichever way this returns.
    process.killGroup(false);
    return result.boundedForDelivery();
}

} // namespace nelvo
