#pragma once

#include "FileDescriptor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nelvo::InstalledProgram {

// A sealed in-memory copy of a trusted program (see openTrustedProgram): what it runs cannot change
// afterwards, whatever happens to the file. With `executeOnly` nobody may read the copy, which
// makes the kernel start the program non-dumpable (untraceable) from its first instruction.
// Throws FileFailure.accessDenied when there is no such program, FileFailure.io when it is refused.
FileDescriptor sealedCopy(const std::filesystem::path& program, bool executeOnly);

// Starts the program open as `program` with `arguments` (argv[0] included) and the broker's
// environment, standard input from /dev/null, `handed` as descriptors serviceSocketFd, +1, … and no
// other descriptor but standard output and error. With `detached`, the program runs in a new
// session and is not the broker's child. Throws FileFailure.io when it cannot be started.
void start(const FileDescriptor& program, const std::vector<std::string>& arguments,
           const std::vector<int>& handed, bool detached);

} // namespace nelvo::InstalledProgram
