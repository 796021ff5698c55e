#include "ProcessSeal.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <linux/landlock.h>
#include <memory>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace nelvo::ProcessSeal {

namespace {

[[noreturn]] void fail(int result, const char* what) {
    throw std::system_error(-result, std::generic_category(), what);
}

// A process in a Landlock domain cannot trace, or open the memory of, any process outside the
// domain, whatever its capabilities and the system's ptrace policy: not the broker, not the
// services it starts, not the user's other programs. Landlock wants some access handled to make a
// domain; creating device nodes is one the companion never needs.
void enterLandlockDomain() {
    const landlock_ruleset_attr attr{.handled_access_fs = LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                                          LANDLOCK_ACCESS_FS_MAKE_BLOCK};
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
    if (ruleset < 0)
        fail(-errno, "cannot create the seal's Landlock domain");
    const FileDescriptor fd(static_cast<int>(ruleset));
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_landlock_restrict_self, fd.get(), 0) != 0)
        fail(-errno, "cannot enter the seal's Landlock domain");
}

} // namespace

void apply() {
    enterLandlockDomain();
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
