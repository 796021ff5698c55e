#pragma once

#include "ApprovedFolder.h"

namespace nelvo {

// What the assistant may do in a folder, lowest first.
enum class FolderAccess { view, edit, full };

// The level a folder's flags amount to: commands count only in a writable folder.
FolderAccess accessOf(const ApprovedFolder& folder);

// The flags that make up a level.
bool writableAt(FolderAccess access);
bool commandsAt(FolderAccess access);

} // namespace nelvo
