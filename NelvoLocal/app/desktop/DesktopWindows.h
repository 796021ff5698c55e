#pragma once

#include "async/Task.h"
#include "model/Prompts.h"

#include <functional>

class QWindow;

namespace nelvo {

class CompanionModel;

// The settings window and the question dialogs, as the tray sees them. They are built with Qt
// Quick in a module of their own, loaded when first needed: a tray that is never opened maps no Qt
// Quick at all.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // Creates the window centred on the screen when there is none; raises and activates it.
    virtual void show() = 0;
    // The settings window while one is open.
    virtual QWindow* window() const = 0;
    // True only when the user chose the confirming button.
    virtual Task<bool> ask(Question question) = 0;
    // Drawn light or dark for previews and tests; the desktop's next change wins again.
    virtual void setDark(bool dark) = 0;
};

// The module's one entry point, looked up by this name. `closed` runs once for every settings
// window that closes.
using MakeDesktopWindows = DesktopWindows* (*)(CompanionModel& model, std::function<void()> closed);
inline constexpr const char* makeDesktopWindowsName = "nelvo_make_desktop_windows";

} // namespace nelvo
