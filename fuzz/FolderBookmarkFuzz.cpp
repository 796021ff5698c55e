// Folder bookmarks as the command service receives them.
#include "FolderBookmark.h"
#include "FuzzCheck.h"

#include <filesystem>
#include <sys/stat.h>

using namespace nelvo;
using fuzz::check;

namespace {

// A bookmark of a real folder leads back to it.
bool roundTripHolds() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const ResolvedFolder resolved = resolveBookmark(makeBookmark(folder));
    return resolved.path == std::filesystem::canonical(folder) && resolved.directory.valid();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool roundTrip = roundTripHolds();
    check(roundTrip, "a folder's bookmark resolves to that folder");
    try {
        const ResolvedFolder folder = resolveBookmark(fuzz::text(data, size));
        struct stat info {};
        check(folder.path.is_absolute() && ::fstat(folder.directory.get(), &info) == 0 &&
                  S_ISDIR(info.st_mode),
              "a resolved bookmark is an open directory at an absolute path");
    } catch (const BookmarkError&) {
    }
    return 0;
}
