#pragma once

#include <filesystem>

namespace nelvo {

// Where the companion's own programs are: the companion itself, and the directory holding the
// command service and the sandbox launcher. Installed, that directory is NELVO_LIBEXEC_DIR (found
// from the companion's directory by a path fixed at build time); in a build tree, where it does not
// exist, every program sits beside the companion.
struct InstallLayout {
    std::filesystem::path companion;
    std::filesystem::path programs;

    // Resolved from /proc/self/exe. Throws std::filesystem::filesystem_error.
    static InstallLayout ofRunningCompanion();
};

} // namespace nelvo
