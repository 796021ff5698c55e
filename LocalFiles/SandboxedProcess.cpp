#include "SandboxedProcess.h"

#include "FileFailure.h"
#include "TrustedProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nelvo {

namespace {

// The shell's whole environment.
constexpr const char* commandPath = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;

    Pipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw FileFailure(FileFailure::io);
        read = FileDescriptor(ends[0]);
        write = FileDescriptor(ends[1]);
    }
};

// posix_spawn's preparation objects, freed in every ending.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool actionsReady = false;
    bool attributesReady = false;

    ~SpawnSetup() {
        if (actionsReady)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesReady)
            posix_spawnattr_destroy(&attributes);
    }

    // The child starts in the working directory, with the pipes as its output, /dev/null as its
    // input, default signal handling and an empty signal mask, in a new process group of its own.
    bool prepare(int workingDirectory, const Pipe& output, const Pipe& error) {
        actionsReady = posix_spawn_file_actions_init(&actions) == 0;
        attributesReady = posix_spawnattr_init(&attributes) == 0;
        if (!actionsReady || !attributesReady)
            return false;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        return posix_spawn_file_actions_addfchdir_np(&actions, workingDirectory) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(&actions, error.write.get(), STDERR_FILENO) == 0 &&
               posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) ==
                   0 &&
               posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
               posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
               posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP |
                                                         POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0;
    }
};

} // namespace

namespace SandboxLauncher {

namespace {

std::optional<int> adopted;

} // namespace

void adopt(int fd) {
    adopted = fd;
}

// The adopted launcher, or the one installed beside the running executable after the same identity
// check the broker makes.
FileDescriptor open() {
    if (adopted) {
        FileDescriptor copy(*adopted >= 0 ? fcntl(*adopted, F_DUPFD_CLOEXEC, 0) : -1);
        if (!copy.valid())
            throw FileFailure(FileFailure::io);
        return copy;
    }
    FileDescriptor installed = openTrustedProgram(
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "nelvo-sandbox");
    if (!installed.valid())
        throw FileFailure(FileFailure::io);
    return installed;
}

} // namespace SandboxLauncher

SandboxedProcess::SandboxedProcess(const std::string& root, int workingDirectory,
                                   const std::string& command) {
    // Executed through its descriptor: what was checked is what runs.
    const FileDescriptor launcher = SandboxLauncher::open();
    const std::string launcherPath = "/proc/self/fd/" + std::to_string(launcher.get());
    Pipe output;
    Pipe error;
    SpawnSetup setup;
    if (!setup.prepare(workingDirectory, output, error) ||
        fcntl(output.read.get(), F_SETFL, O_NONBLOCK) != 0 ||
        fcntl(error.read.get(), F_SETFL, O_NONBLOCK) != 0)
        throw FileFailure(FileFailure::io);

    const char* arguments[] = {"nelvo-sandbox", "--root", root.c_str(), "--",
                               "/bin/zsh",      "-f",     "-c",         command.c_str(),
                               nullptr};
    const char* environment[] = {commandPath, nullptr};
    if (posix_spawn(&pid_, launcherPath.c_str(), &setup.actions, &setup.attributes,
                    const_cast<char* const*>(arguments),
                    const_cast<char* const*>(environment)) != 0)
        throw FileFailure(FileFailure::io);

    // Only the child may hold the write ends, so the pipes report end of stream when it is done.
    output.write.reset();
    error.write.reset();
    output_ = std::move(output.read);
    error_ = std::move(error.read);
    // Without a pidfd (kernels before 5.3) the pause simply lasts its whole length.
    exitWatch_ = FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
}

SandboxedProcess::~SandboxedProcess() {
    killGroup(true);
}

void SandboxedProcess::pause(std::chrono::milliseconds pause, bool outputOpen,
                             bool errorOpen) const {
    // A stream at end of stream is always readable; watching it would turn the pause into a spin.
    pollfd watched[] = {{exitWatch_.get(), POLLIN, 0},
                        {outputOpen ? output_.get() : -1, POLLIN, 0},
                        {errorOpen ? error_.get() : -1, POLLIN, 0}};
    poll(watched, 3, static_cast<int>(pause.count()));
}

bool SandboxedProcess::hasExited() {
    if (reaped_)
        return true;
    const pid_t result = waitpid(pid_, &status_, WNOHANG);
    if (result < 0)
        throw FileFailure(FileFailure::io);
    reaped_ = result == pid_;
    return reaped_;
}

void SandboxedProcess::killGroup(bool reap) {
    // The group outlives its leader while any member is left, so the id still names it here.
    if (pid_ <= 0)
        return;
    kill(-pid_, SIGKILL);
    if (reap && !reaped_) {
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
}

} // namespace nelvo
