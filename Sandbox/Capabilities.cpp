#include "Layers.h"

#include <cerrno>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nelvo::sandbox {

namespace {

constexpr const char* layer = "capabilities";

bool readCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool holdsAny(const __user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3]) {
    for (const auto& set : data)
        if (set.effective || set.permitted || set.inheritable)
            return true;
    return false;
}

} // namespace

StepResult dropCapabilities() {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (!readCapabilities(data))
        return LayerFailure{layer, "capget", errno};
    const bool privileged = holdsAny(data);

    // One call per capability, up to the first one this kernel does not know (EINVAL).
    for (int cap = 0;; ++cap) {
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) == 0)
            continue;
        if (errno == EINVAL)
            break;
        // Without CAP_SETPCAP the bounding set cannot shrink; with no capability held and no new
        // privileges allowed, it can never be used either.
        if (errno == EPERM && !privileged)
            break;
        return LayerFailure{layer, "bounding set", errno};
    }
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0)
        return LayerFailure{layer, "ambient set", errno};

    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capset, &header, none) != 0)
        return LayerFailure{layer, "capset", errno};
    if (!readCapabilities(data) || holdsAny(data))
        return LayerFailure{layer, "capabilities still held", errno};
    return std::nullopt;
}

} // namespace nelvo::sandbox
