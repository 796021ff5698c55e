#pragma once

#include "FileDescriptor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nelvo::InstalledProgram {

// Opens a program the broker may start: a regular file (not a link) owned by root or by this user
// and writable by no one else. The checked descriptor is what gets executed, so the file cannot be
// swapped between check and start. After saying why on standard error, throws
// FileFailure.accessDenied when the program is missing (or cannot be looked at), FileFailure.io
// when it fails the checks.
FileDescriptor open(const std::filesystem::path& program);

// Starts the opened program with `arguments` (argv[0] included) and the broker's environment,
// standard input from /dev/null, `socket` (if any) as descriptor serviceSocketFd and no other
// descriptor but standard output and error. With `detached`, the program runs in a new session
// and is not the broker's child. Throws FileFailure.io when it cannot be started.
void start(const FileDescriptor& program, const std::vector<std::string>& arguments, int socket,
           bool detached);

} // namespace nelvo::InstalledProgram
