#include "FolderAccessLevel.h"

namespace nelvo {

FolderAccess accessOf(const ApprovedFolder& folder) {
    if (!folder.writable)
        return FolderAccess::view;
    return folder.commands.value_or(false) ? FolderAccess::full : FolderAccess::edit;
}

bool writableAt(FolderAccess access) {
    return access != FolderAccess::view;
}

bool commandsAt(FolderAccess access) {
    return access == FolderAccess::full;
}

} // namespace nelvo
