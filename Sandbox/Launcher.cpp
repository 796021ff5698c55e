// nelvo-sandbox --root <folder> -- <program> [arguments…]
//
// Confines one program to a folder, then runs it: no writing outside the folder, no reading outside
// it but for system locations, no network, no leaving the process group, no signals to anything
// outside the sandbox. Every layer is applied in full or the program is not run at all: the
// launcher then ends with status 126 and one line on stderr naming the layer.

#include "Layers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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

// The working directory was chosen by the caller; entering it again after the mount view changed
// puts the command on the writable mount of the folder.
StepResult reenterWorkingDirectory(const char* directory) {
    if (chdir(directory) != 0)
        return LayerFailure{"working directory", directory, errno};
    return std::nullopt;
}

StepResult closeInheritedDescriptors() {
    if (close_range(3, ~0u, 0) != 0)
        return LayerFailure{"descriptor closing", "close_range", errno};
    return std::nullopt;
}

void apply(StepResult result) {
    if (result)
        fail(*result);
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    char directory[4096];
    if (!getcwd(directory, sizeof directory))
        fail({"working directory", "getcwd", errno});

    MountView view = MountView::unavailable;
    if (!isOff(options, terminalLayer))
        apply(detachTerminalStep());
    if (!isOff(options, namespaceLayer))
        apply(enterReadOnlyMountView(options.root, view));
    if (!isOff(options, capabilitiesLayer))
        apply(dropCapabilities());
    apply(forbidNewPrivileges());
    if (!isOff(options, landlockLayer))
        apply(restrictWithLandlock(options.root));
    apply(reenterWorkingDirectory(directory));
    if (!isOff(options, seccompLayer))
        apply(loadSystemCallFilter(view));
    if (!isOff(options, descriptorsLayer))
        apply(closeInheritedDescriptors());

    execve(options.program[0], options.program, environ);
    fail({"execution", options.program[0], errno});
}
