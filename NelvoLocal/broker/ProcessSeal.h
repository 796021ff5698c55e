#pragma once

namespace nelvo::ProcessSeal {

// Seals this process for good: from now on it and every process it forks fail to execute any
// program (execve and execveat fail with EPERM), and it cannot trace other processes to make them
// do so. Programs are started only through the broker. Throws std::system_error when the filter
// cannot be loaded; a companion that cannot seal itself must not go on.
void apply();

} // namespace nelvo::ProcessSeal
