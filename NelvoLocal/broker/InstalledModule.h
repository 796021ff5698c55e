#pragma once

#include <filesystem>

namespace nelvo {

// Loads the module at `module` and returns its entry point `entry`. The module is checked as the
// companion's helper programs are (a regular file, not a link, owned by root or this user and
// writable by no one else) and loaded through the descriptor that was checked, so the file checked
// is the file loaded. It stays loaded for the life of the process. Returns null, after saying why
// on standard error, when it is missing, refused, not loadable or has no such entry point.
void* loadTrustedModule(const std::filesystem::path& module, const char* entry);

// The same for a module installed with the companion, beside its helper programs (never a path
// from the environment).
void* loadInstalledModule(const char* file, const char* entry);

} // namespace nelvo
