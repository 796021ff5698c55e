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

// Whether the private user and mount namespace was set up.
enum class MountView { readOnlyOutsideRoot, unavailable };

// Gives up the controlling terminal, so nothing inside can write into or read from it.
StepResult detachTerminal();

// Enters a private user and mount namespace in which every mount except `root` is read-only.
// Reports `unavailable` (not a failure) where the system does not allow user namespaces.
StepResult enterReadOnlyMountView(const char* root, MountView& view);

// Drops every capability: effective, permitted, inheritable, ambient and the bounding set.
StepResult dropCapabilities();

// Restricts the filesystem to the system locations and `root`, denies TCP bind and connect, and
// scopes signals and abstract unix sockets to the sandbox.
StepResult restrictWithLandlock(const char* root);

// Loads the system call filter. Without the read-only mount view it also denies changing the mode,
// owner, times and extended attributes of files, which Landlock cannot confine.
StepResult loadSystemCallFilter(MountView view);

} // namespace nelvo::sandbox
