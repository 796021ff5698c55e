// nelvo-sandbox --root <folder> -- <program> [arguments…]
//
// Confines one program to a folder, then runs it: no writing outside the folder, no reading outside
// it but for system locations, no network, no leaving the process group, no signals to anything
// outside the sandbox. Every layer is applied in full or the program is not run at all: the
// launcher then ends with status 126 and one line on stderr naming the layer.

#include "Layers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nelvo::sandbox;

namespace {

constexpr int failureStatus = 126;

enum Layer : unsigned {
    terminalLayer = 1u << 0,
    namespaceLayer = 1u << 1,
    capabilitiesLayer = 1u << 2,
    landlockLayer = 1u << 3,
    seccompLayer = 1u << 4,
    descriptorsLayer = 1u << 5,
    // The launcher's memory closed to the command (not dumpable).
    memoryLayer = 1u << 6,
};

struct Options {
    const char* root = nullptr;
    char** program = nullptr;
    unsigned layersOff = 0;
};

[[noreturn]] void fail(const LayerFailure& failure) {
    if (failure.error != 0)
        std::fprintf(stderr, "nelvo-sandbox: cannot apply %s (%s): %s\n", failure.layer,
                     failure.step, std::strerror(failure.error));
    else
        std::fprintf(stderr, "nelvo-sandbox: cannot apply %s: %s\n", failure.layer, failure.step);
    _exit(failureStatus);
}

[[noreturn]] void usage() {
    std::fputs("usage: nelvo-sandbox --root <folder> -- <program> [arguments...]\n", stderr);
    _exit(failureStatus);
}

#ifdef NELVO_SANDBOX_LAYER_SWITCH
// Test builds only: switching a layer off shows which layer stops an attempt.
constexpr struct {
    const char* name;
    Layer layer;
} switchableLayers[] = {
    {"terminal", terminalLayer}, {"namespace", namespaceLayer}, {"capabilities", capabilitiesLayer},
    {"landlock", landlockLayer}, {"seccomp", seccompLayer},     {"descriptors", descriptorsLayer},
    {"memory", memoryLayer},
};

bool parseLayerSwitch(const char* name, Options& options) {
    for (const auto& entry : switchableLayers)
        if (std::strcmp(entry.name, name) == 0) {
            options.layersOff |= entry.layer;
            return true;
        }
    return false;
}

bool isOff(const Options& options, Layer layer) {
    return options.layersOff & layer;
}
#else
constexpr bool isOff(const Options&, Layer) {
    return false;
}
#endif

Options parse(int argc, char** argv) {
    Options options;
    int index = 1;
    for (; index < argc; ++index) {
        const char* argument = argv[index];
        if (std::strcmp(argument, "--") == 0)
            break;
        if (index + 1 >= argc)
            usage();
        if (std::strcmp(argument, "--root") == 0 && !options.root)
            options.root = argv[++index];
#ifdef NELVO_SANDBOX_LAYER_SWITCH
        else if (std::strcmp(argument, "--without-layer") == 0 &&
                 parseLayerSwitch(argv[index + 1], options))
            ++index;
#endif
        else
            usage();
    }
    if (!options.root || options.root[0] != '/' || index + 1 >= argc || argv[index + 1][0] != '/')
        usage();
    options.program = argv + index + 1;
    return options;
}

StepResult detachTerminalStep() {
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt; // no controlling terminal to give up
    const int detached = ioctl(terminal, TIOCNOTTY);
    const int saved = errno;
    close(terminal);
    if (detached != 0)
        return LayerFailure{"terminal detachment", "TIOCNOTTY", saved};
    return std::nullopt;
}

StepResult forbidNewPrivileges() {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return LayerFailure{"no-new-privileges", "prctl", errno};
    return std::nullopt;
}

// The caller started the launcher in the working directory. Once the mount view changed, the
// directory is entered again on the view's writable mount of the folder: walked down from the
// folder without following links, and refused unless it is still the directory the launcher was
// started in, so renaming directories meanwhile cannot move the command elsewhere.
StepResult reenterWorkingDirectory(const char* root, const char* directory,
                                   const struct stat& started) {
    constexpr const char* layer = "working directory";
    const std::size_t rootLength = std::strcmp(root, "/") == 0 ? 0 : std::strlen(root);
    if (std::strncmp(directory, root, rootLength) != 0 ||
        (directory[rootLength] != '/' && directory[rootLength] != '\0'))
        return LayerFailure{layer, "outside the folder", 0};
    const char* relative = directory[rootLength] == '\0' ? "." : directory + rootLength + 1;

    const int rootFd = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return LayerFailure{layer, root, errno};
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const int fd = static_cast<int>(syscall(SYS_openat2, rootFd, relative, &how, sizeof how));
    const int saved = errno;
    close(rootFd);
    if (fd < 0)
        return LayerFailure{layer, directory, saved};
    struct stat reached {};
    StepResult failure;
    if (fstat(fd, &reached) != 0)
        failure = LayerFailure{layer, "fstat", errno};
    else if (reached.st_dev != started.st_dev || reached.st_ino != started.st_ino)
        failure = LayerFailure{layer, "replaced while the sandbox was set up", 0};
    else if (fchdir(fd) != 0)
        failure = LayerFailure{layer, "fchdir", errno};
    close(fd);
    return failure;
}

// Closes every descriptor but the standard ones and `kept`, which is closed when a program is
// executed.
StepResult closeInheritedDescriptors(int kept) {
    constexpr unsigned first = 3;
    const unsigned keptFd = kept < 0 ? ~0u : unsigned(kept);
    if ((keptFd > first && syscall(SYS_close_range, first, keptFd - 1, 0) != 0) ||
        (keptFd < ~0u && syscall(SYS_close_range, keptFd + 1, ~0u, 0) != 0))
        return LayerFailure{"descriptor closing", "close_range", errno};
    return std::nullopt;
}

void apply(StepResult result) {
    if (result)
        fail(*result);
}

// How a shell reports a process's end: a signal becomes 128 + its number. The first process of a
// PID namespace cannot be ended by its own signal, so this is passed on as an exit status.
int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until `child` ends and returns its wait status. The namespace's first process also reaps
// the orphans re-parented to it meanwhile.
int waitFor(pid_t child) {
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(-1, &status, 0)) != child)
        if (ended < 0 && errno != EINTR)
            fail({"process supervision", "waitpid", errno});
    return status;
}

// Starts `body` in a new process that shares this one's memory, on a stack of its own. With
// CLONE_VFORK this process stays stopped until the child executes a program or ends, so the two
// never run at once. A fork would copy the page tables and then fault in a copy of every page
// either side writes: the better part of a millisecond per process.
pid_t startSharingMemory(int (*body)(void*), void* argument, int flags, pid_t* clearedAtEnd,
                         const char* step) {
    constexpr std::size_t stackBytes = 256 * 1024;
    const long guardBytes = sysconf(_SC_PAGESIZE);
    // The lowest page stays inaccessible: a child overrunning its stack faults instead of writing
    // over whatever lies below it.
    void* stack = mmap(nullptr, stackBytes + guardBytes, PROT_NONE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED ||
        mprotect(static_cast<char*>(stack) + guardBytes, stackBytes, PROT_READ | PROT_WRITE) != 0)
        fail({"process supervision", step, errno});
    char* const stackTop = static_cast<char*>(stack) + guardBytes + stackBytes;
    const pid_t child =
        clone(body, stackTop, CLONE_VM | flags | SIGCHLD, argument, nullptr, nullptr, clearedAtEnd);
    if (child < 0)
        fail({"process supervision", step, errno});
    return child;
}

// How the namespace's first process tells the launcher that the command has ended, in the memory
// the two share. The launcher then ends at once, while the first process ends the namespaces on
// its own way out: tearing down the mounts, the IPC namespace and the shared memory takes longer
// than everything else the launcher does after the command.
struct CommandEnd {
    // Cleared when the first process has reported, or by the kernel when it ends without having
    // reported (a failed layer, a signal).
    pid_t firstProcessRunning = 1;
    bool reported = false;
    int exitCode = 0;
};

CommandEnd commandEnd;

// Reports to the launcher, then ends only after it: whichever process ends last tears down the
// namespaces and the memory, and that must not be the one the caller waits for. The launcher's end
// also sends this process its parent-death SIGKILL; the descriptor covers a launcher that ended
// before that signal was asked for.
[[noreturn]] void reportCommandEnd(int exitCode, int launcherFd) {
    // The launcher's output ends with the launcher, as for any other program.
    syscall(SYS_close_range, STDIN_FILENO, STDERR_FILENO, 0);
    commandEnd.exitCode = exitCode;
    commandEnd.reported = true;
    __atomic_store_n(&commandEnd.firstProcessRunning, 0, __ATOMIC_RELEASE);
    // Not a private futex: the kernel's wake-up at the end of a process is a shared one.
    syscall(SYS_futex, &commandEnd.firstProcessRunning, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    pollfd launcher{launcherFd, POLLIN, 0};
    while (poll(&launcher, 1, -1) < 0 && errno == EINTR) {
    }
    _exit(exitCode);
}

// In the namespace's first process: waits for the command, then kills and reaps whatever it left
// running in the namespace before reporting, so nothing of the command outlives the report.
[[noreturn]] void superviseCommand(pid_t command, int launcherFd) {
    const int exitCode = exitCodeOf(waitFor(command));
    // Every process in the namespace descends from this one: with no child left, none is left.
    if (waitpid(-1, nullptr, WNOHANG) >= 0 || errno != ECHILD) {
        kill(-1, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
    // Anything but "no child left" is left to the kernel, which kills the namespace's processes
    // when this one ends; the launcher then waits for that end.
    if (errno != ECHILD)
        _exit(exitCode);
    reportCommandEnd(exitCode, launcherFd);
}

// Runs `body` as the first process of the PID namespace and ends with the command's exit code as
// soon as that process reports it.
[[noreturn]] void runFirstProcess(int (*body)(void*), int& launcherFd, void* argument) {
    launcherFd = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
    if (launcherFd < 0)
        fail({"process supervision", "pidfd_open", errno});
    const pid_t child = startSharingMemory(body, argument, CLONE_CHILD_CLEARTID,
                                           &commandEnd.firstProcessRunning, "PID namespace");
    // The first process runs meanwhile in the same memory: nothing here but the wait.
    while (const pid_t running = __atomic_load_n(&commandEnd.firstProcessRunning, __ATOMIC_ACQUIRE))
        syscall(SYS_futex, &commandEnd.firstProcessRunning, FUTEX_WAIT, running, nullptr, nullptr,
                0);
    if (commandEnd.reported)
        _exit(commandEnd.exitCode);
    _exit(exitCodeOf(waitFor(child)));
}

// What the confining steps need of the launcher's start.
struct Launch {
    const Options* options;
    const char* directory;
    const struct stat* started;
    View view;
    // The launcher's own process descriptor, held by the namespace's first process.
    int launcherFd = -1;
};

[[noreturn]] int executeProgram(void* argument) {
    char** program = static_cast<const Launch*>(argument)->options->program;
    execve(program[0], program, environ);
    fail({"execution", program[0], errno});
}

// Applies every remaining layer and runs the program. Where the view is isolated this is the PID
// namespace's first process: when it ends, the kernel ends every process left in the namespace.
[[noreturn]] int confineAndExecute(void* argument) {
    const Launch& launch = *static_cast<Launch*>(argument);
    const Options& options = *launch.options;
    View view = launch.view;
    if (view.isolated) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        mountPrivateProc(view);
    }
    apply(limitResources(view));
    if (!isOff(options, capabilitiesLayer))
        apply(dropCapabilities());
    apply(forbidNewPrivileges());
    if (!isOff(options, landlockLayer))
        apply(restrictWithLandlock(options.root, view));
    if (view.isolated)
        apply(reenterWorkingDirectory(options.root, launch.directory, *launch.started));
    if (!isOff(options, seccompLayer))
        apply(loadSystemCallFilter(view));
    if (!isOff(options, descriptorsLayer))
        apply(closeInheritedDescriptors(launch.launcherFd));

    // The command runs beside the namespace's first process, so signals it sends itself work as
    // anywhere else (the first process ignores those it has no handler for).
    if (view.isolated)
        superviseCommand(
            startSharingMemory(executeProgram, argument, CLONE_VFORK, nullptr, "command"),
            launch.launcherFd);
    executeProgram(argument);
}

} // namespace

int main(int argc, char** argv) {
    // Started through a descriptor, it would otherwise show as that descriptor's number in ps.
    prctl(PR_SET_NAME, "nelvo-sandbox");
    const Options options = parse(argc, argv);
    char directory[4096];
    struct stat started {};
    if (!getcwd(directory, sizeof directory) || stat(".", &started) != 0)
        fail({"working directory", "getcwd", errno});

    Launch launch{&options, directory, &started, {}};
    if (!isOff(options, terminalLayer))
        apply(detachTerminalStep());
    if (!isOff(options, namespaceLayer))
        apply(enterPrivateNamespaces(options.root, launch.view));
    if (launch.view.isolated) {
        // The namespace's first process shares this process's memory while it confines itself, and
        // this process is not confined: nothing in the sandbox may read or write that memory,
        // whichever other layer might fail.
        if (!isOff(options, memoryLayer) && prctl(PR_SET_DUMPABLE, 0) != 0)
            fail({"process supervision", "not dumpable", errno});
        runFirstProcess(confineAndExecute, launch.launcherFd, &launch);
    }
    confineAndExecute(&launch);
}
