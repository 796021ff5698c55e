#pragma once

// The launcher's confinement layers. Each step either applies its layer completely or reports what
// stopped it; the launcher then ends without running anything.

#include <optional>

namespace nelvo::sandbox {

struct LayerFailure {
    const char* layer; // the layer that could not be applied, as the user sees it
    const char* step;  // what was being done
    int error;         // errno, or 0 when the failure is not a system call's
};

using StepResult = std::optional<LayerFailure>;

// What the private namespaces provide. All false where the system does not allow user namespaces.
struct View {
    bool isolated = false; // private user, mount, IPC and PID namespaces; read-only but the folder
    bool privateTmp = false;
    bool privateProc = false;
};

// Gives up the controlling terminal, so nothing inside can write into or read from it.
StepResult detachTerminal();

// Enters private user, mount, IPC and PID namespaces in which every mount except `root` is
// read-only and /tmp is an empty, size-limited tmpfs. Leaves `view` unset (not a failure) where
// the system does not allow user namespaces.
StepResult enterPrivateNamespaces(const char* root, View& view);

// In the PID namespace's first process: mounts a procfs of the namespace, read-only, on /proc.
// Where the system refuses that, /proc stays the host's, closed by Landlock.
void mountPrivateProc(View& view);

// Bounds the command's processes (counted in its own user namespace, so only where it is isolated)
// and the memory each of them may allocate.
StepResult limitResources(const View& view);

// Drops every capability: effective, permitted, inheritable, ambient and the bounding set.
StepResult dropCapabilities();

// Restricts the filesystem to the system locations, `root` and the view's private /tmp and /proc,
// denies TCP bind and connect, and scopes signals and abstract unix sockets to the sandbox.
StepResult restrictWithLandlock(const char* root, const View& view);

// Loads the system call filter. Without the private namespaces it also denies changing the mode,
// owner, times and extended attributes of files, which Landlock cannot confine, and SysV IPC.
StepResult loadSystemCallFilter(const View& view);

} // namespace nelvo::sandbox
