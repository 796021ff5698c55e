#pragma once

namespace nelvo {

// Loads a module installed with the companion, beside its helper programs, and returns its entry
// point `entry`. The module is checked as those programs are (a regular file owned by root or this
// user and writable by no one else; nothing found through the environment) and loaded through the
// descriptor that was checked, so the file checked is the file loaded. It stays loaded for the life
// of the process. Returns null, after saying why on standard error, when it is missing, refused or
// has no such entry point.
void* loadInstalledModule(const char* file, const char* entry);

} // namespace nelvo
