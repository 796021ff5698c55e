#include "InstallLayout.h"

namespace nelvo {

InstallLayout InstallLayout::ofRunningCompanion() {
    const auto companion = std::filesystem::read_symlink("/proc/self/exe");
    const auto bin = companion.parent_path();
    const auto installed = (bin / NELVO_LIBEXEC_FROM_BIN).lexically_normal();
    const bool isInstalled = std::filesystem::is_directory(installed);
    return InstallLayout{.companion = companion, .programs = isInstalled ? installed : bin};
}

} // namespace nelvo
