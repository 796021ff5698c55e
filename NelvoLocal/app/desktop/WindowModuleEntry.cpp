// The window module's entry point, found by name when the tray first needs a window.
#include "DesktopWindows.h"
#include "WindowHost.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT nelvo::DesktopWindows*
nelvo_make_desktop_windows(nelvo::CompanionModel& model, std::function<void()> closed) {
    return new nelvo::WindowHost(model, std::move(closed));
}

// The entry point's type is the one the tray looks it up as.
static_assert(std::is_same_v<decltype(&nelvo_make_desktop_windows), nelvo::MakeDesktopWindows>);
