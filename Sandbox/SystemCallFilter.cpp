#include "Layers.h"
#include "SystemCallFilters.inc"

#include <cerrno>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nelvo::sandbox {

namespace {

// <iterator>, where std::size lives, needs more of glibc than the launcher is built with.
template <std::size_t length> constexpr std::size_t programLength(const sock_filter (&)[length]) {
    return length;
}

} // namespace

StepResult loadSystemCallFilter(const View& view) {
    const bool withView = view.isolated;
    sock_fprog program{};
    program.filter =
        const_cast<sock_filter*>(withView ? filterWithMountView : filterWithoutMountView);
    program.len = static_cast<unsigned short>(withView ? programLength(filterWithMountView)
                                                       : programLength(filterWithoutMountView));
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return LayerFailure{"seccomp", "loading the filter", errno};
    return std::nullopt;
}

} // namespace nelvo::sandbox
