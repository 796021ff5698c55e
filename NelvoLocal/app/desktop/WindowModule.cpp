#include "WindowModule.h"

#include "InstalledModule.h"

namespace nelvo {

std::unique_ptr<DesktopWindows> loadDesktopWindows(CompanionModel& model,
                                                   std::function<void()> closed) {
    static const auto make = reinterpret_cast<MakeDesktopWindows>(
        loadInstalledModule("nelvo-desktop-window.so", makeDesktopWindowsName));
    if (!make)
        return nullptr;
    return std::unique_ptr<DesktopWindows>(make(model, std::move(closed)));
}

} // namespace nelvo
