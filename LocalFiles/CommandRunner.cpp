#include "CommandRunner.h"

namespace nelvo {

FileResult runCommand(const FileCommand&, const std::filesystem::path&, bool,
                      CommandCancellation&) {
    // Shell commands need the sandbox launcher, which this build does not have yet.
    throw FileFailure(FileFailure::io);
}

} // namespace nelvo
