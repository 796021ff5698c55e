#pragma once

#include "FileDescriptor.h"

#include <filesystem>

namespace nelvo {

// Opens a program one of the companion's processes may start: a regular file (not a link) owned by
// root or by this user and writable by no one else. The checked descriptor is what gets executed
// or copied, so the file cannot be swapped between check and use. Returns an empty descriptor when
// there is no such file; throws FileFailure.io, after saying why on standard error, when there is
// one but it is refused.
FileDescriptor openTrustedProgram(const std::filesystem::path& program);

} // namespace nelvo
