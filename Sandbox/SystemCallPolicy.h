#pragma once

namespace nelvo::sandbox {

// Writes the launcher's system call filter as a raw BPF program to `fd`: the variant for a sandbox
// with the read-only mount view, or the stricter one for a sandbox without it. Returns 0 or a
// negative errno. Used at build time only, so the launcher loads a finished program.
int exportSystemCallPolicy(bool mountView, int fd);

} // namespace nelvo::sandbox
