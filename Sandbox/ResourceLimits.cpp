#include "Layers.h"

#include <cerrno>
#include <sys/resource.h>

namespace nelvo::sandbox {

namespace {

constexpr const char* layer = "resource limits";

// Enough for a parallel build or a test runner with its threads (threads count as processes); a
// fork bomb stops here instead of filling the user's process table.
constexpr rlim_t maxProcesses = 256;
// Heap and other private writable memory of each process. Address space reserved but not yet
// writable does not count, so runtimes that reserve large regions (V8, the JVM) still start.
constexpr rlim_t maxDataBytes = rlim_t(4) << 30;

StepResult lower(int resource, rlim_t limit, const char* step) {
    rlimit current{};
    if (getrlimit(resource, &current) != 0)
        return LayerFailure{layer, step, errno};
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max < limit)
        limit = current.rlim_max;
    const rlimit lowered{limit, limit};
    if (setrlimit(resource, &lowered) != 0)
        return LayerFailure{layer, step, errno};
    return std::nullopt;
}

} // namespace

StepResult limitResources(const View& view) {
    // The process count is per user; only in the command's own user namespace is it the command's.
    if (view.isolated)
        if (auto failure = lower(RLIMIT_NPROC, maxProcesses, "process count"))
            return failure;
    return lower(RLIMIT_DATA, maxDataBytes, "memory");
}

} // namespace nelvo::sandbox
