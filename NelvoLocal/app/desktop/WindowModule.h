#pragma once

#include "DesktopWindows.h"

#include <memory>

namespace nelvo {

// Makes the windows with the window module installed with the companion (see loadInstalledModule),
// loaded the first time. Returns nothing, after saying why, when the module is missing or refused.
std::unique_ptr<DesktopWindows> loadDesktopWindows(CompanionModel& model,
                                                   std::function<void()> closed);

} // namespace nelvo
