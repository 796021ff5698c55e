#pragma once

#include "async/Task.h"
#include "model/Prompts.h"

#include <QString>
#include <optional>

namespace nelvo {

// One directory, chosen through the desktop portal's file chooser where a portal answers, else
// through Qt's own folder dialog. Nothing when the user cancels.
Task<std::optional<QString>> pickFolder(FolderChoice choice);

} // namespace nelvo
