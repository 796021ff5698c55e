#pragma once

namespace nelvo::ProcessSeal {

// Seals this process for good: from now on it and every process it forks fail to execute any
// program (execve and execveat fail with EPERM), and it can neither trace nor write the memory of
// any process it did not fork after sealing (ptrace, process_vm_writev, /proc/<pid>/mem), to make
// them do so. Programs are started only through the broker. Call it while the process has a single
// thread. Throws std::system_error when the seal cannot be applied in full; a companion that cannot
// seal itself must not go on.
void apply();

} // namespace nelvo::ProcessSeal
