#include "ProcessSeal.h"

#include <cerrno>
#include <memory>
#include <seccomp.h>
#include <system_error>

namespace nelvo::ProcessSeal {

namespace {

[[noreturn]] void fail(int result, const char* what) {
    throw std::system_error(-result, std::generic_category(), what);
}

} // namespace

void apply() {
    const std::unique_ptr<void, decltype(&seccomp_release)> filter(seccomp_init(SCMP_ACT_ALLOW),
                                                                   seccomp_release);
    if (!filter)
        fail(-ENOMEM, "cannot create the seal");
    const int denied[] = {
        SCMP_SYS(execve),
        SCMP_SYS(execveat),
    // Tracing a descendant (the broker and the services are ours) would let this process make
    // them run anything. LeakSanitizer stops threads by tracing them, so sanitizer builds keep
    // ptrace; the broker and the services also make themselves untraceable.
#if !defined(__SANITIZE_ADDRESS__)
        SCMP_SYS(ptrace),
#endif
        SCMP_SYS(process_vm_writev),
    };
    for (const int call : denied)
        if (const int result = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call, 0))
            fail(result, "cannot add a rule to the seal");
    if (const int result = seccomp_load(filter.get()))
        fail(result, "cannot load the seal");
}

} // namespace nelvo::ProcessSeal
