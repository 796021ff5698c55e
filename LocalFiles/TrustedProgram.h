#pragma once

#include "FileDescriptor.h"

#include <filesystem>

namespace nelvo {

// Opens a program one of the companion's processes may start: a regular file (not a link) owned by
// root or by this user and writable by no one else. The checked descriptor is what gets executed
// or copied, so the file cannot be swapped between check and use. Throws FileFailure.io, after
// saying why on standard error.
FileDescriptor openTrustedProgram(const std::filesystem::path& program);

} // namespace nelvo
