#include "Layers.h"

#include <cerrno>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace nelvo::sandbox {

namespace {

constexpr const char* layer = "seccomp";

// Calls newer than libseccomp 2.5's tables, by their x86-64 / generic numbers.
constexpr int sysFchmodat2 = 452;
constexpr int sysSetxattrat = 463;
constexpr int sysRemovexattrat = 466;
constexpr int sysOpenTreeAttr = 467;
constexpr int sysFileSetattr = 469;

// Namespace flags a clone may not carry. CLONE_NEWTIME shares its bit with the exit signal and is
// only reachable through clone3 and unshare, which are refused outright.
constexpr scmp_datum_t namespaceFlags[] = {CLONE_NEWNS,    CLONE_NEWUSER, CLONE_NEWPID,
                                           CLONE_NEWNET,   CLONE_NEWUTS,  CLONE_NEWIPC,
                                           CLONE_NEWCGROUP};

// Refused in every sandbox: leaving the process group, links, other processes' memory, kernel
// attack surface, and every way to change the mount view.
constexpr int alwaysDenied[] = {
    SCMP_SYS(setsid),
    SCMP_SYS(setpgid),
    SCMP_SYS(link),
    SCMP_SYS(linkat),
    SCMP_SYS(unshare),
    SCMP_SYS(setns),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(pidfd_getfd),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(bpf),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter),
    SCMP_SYS(io_uring_register),
    SCMP_SYS(userfaultfd),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(move_mount),
    SCMP_SYS(open_tree),
    SCMP_SYS(fsopen),
    SCMP_SYS(fsmount),
    SCMP_SYS(fsconfig),
    SCMP_SYS(fspick),
    SCMP_SYS(mount_setattr),
    sysOpenTreeAttr,
    SCMP_SYS(chroot),
    SCMP_SYS(open_by_handle_at),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
};

// Refused when there is no private namespace view: Landlock does not confine these, so a file
// outside the folder could otherwise change mode, owner, times or attributes, and the user's other
// programs' SysV shared memory, message queues and semaphores are reachable by trying ids.
constexpr int deniedWithoutMountView[] = {
    SCMP_SYS(shmget),      SCMP_SYS(shmat),        SCMP_SYS(shmdt),        SCMP_SYS(shmctl),
    SCMP_SYS(msgget),      SCMP_SYS(msgsnd),       SCMP_SYS(msgrcv),       SCMP_SYS(msgctl),
    SCMP_SYS(semget),      SCMP_SYS(semop),        SCMP_SYS(semtimedop),   SCMP_SYS(semctl),
    SCMP_SYS(chmod),       SCMP_SYS(fchmod),       SCMP_SYS(fchmodat),     sysFchmodat2,
    SCMP_SYS(chown),       SCMP_SYS(fchown),       SCMP_SYS(lchown),       SCMP_SYS(fchownat),
    SCMP_SYS(utime),       SCMP_SYS(utimes),       SCMP_SYS(futimesat),    SCMP_SYS(utimensat),
    SCMP_SYS(setxattr),    SCMP_SYS(lsetxattr),    SCMP_SYS(fsetxattr),    sysSetxattrat,
    SCMP_SYS(removexattr), SCMP_SYS(lremovexattr), SCMP_SYS(fremovexattr), sysRemovexattrat,
    sysFileSetattr,
};

class Filter {
public:
    Filter() : context_(seccomp_init(SCMP_ACT_ALLOW)) {}
    ~Filter() { seccomp_release(context_); }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool valid() const { return context_ != nullptr; }

    // Each rule's conditions must all hold; a call matching any rule gets the rule's errno.
    void deny(int call, int error = EPERM) {
        note(seccomp_rule_add(context_, SCMP_ACT_ERRNO(error), call, 0));
    }
    void deny(int call, scmp_arg_cmp condition) {
        note(seccomp_rule_add(context_, SCMP_ACT_ERRNO(EPERM), call, 1, condition));
    }

    int exportTo(int fd) {
        if (status_ != 0)
            return status_;
        return seccomp_export_bpf(context_, fd);
    }

private:
    void note(int status) {
        if (status_ == 0)
            status_ = status;
    }

    scmp_filter_ctx context_;
    int status_ = 0;
};

// Only TCP over IPv4 or IPv6 may be created (connect is refused anyway, which is what makes tools
// report "Operation not permitted"), and socket pairs only for local unix sockets.
void denyOtherSockets(Filter& filter) {
    filter.deny(SCMP_SYS(socket), SCMP_A0_32(SCMP_CMP_LT, AF_INET));
    for (int family = AF_INET + 1; family < AF_INET6; ++family)
        filter.deny(SCMP_SYS(socket), SCMP_A0_32(SCMP_CMP_EQ, family));
    filter.deny(SCMP_SYS(socket), SCMP_A0_32(SCMP_CMP_GT, AF_INET6));
    constexpr int typeMask = 0xf;
    for (int type = 0; type <= typeMask; ++type)
        if (type != SOCK_STREAM)
            filter.deny(SCMP_SYS(socket), SCMP_A1_32(SCMP_CMP_MASKED_EQ, typeMask, type));
    // Only plain TCP: other protocols on a stream socket (SCTP) are outside Landlock's TCP rules.
    filter.deny(SCMP_SYS(socket), SCMP_A2_32(SCMP_CMP_GT, IPPROTO_TCP));
    for (int protocol = 1; protocol < IPPROTO_TCP; ++protocol)
        filter.deny(SCMP_SYS(socket), SCMP_A2_32(SCMP_CMP_EQ, protocol));
    filter.deny(SCMP_SYS(socketpair), SCMP_A0_32(SCMP_CMP_NE, AF_UNIX));
    // A datagram socket of a pair can still send to any named socket, D-Bus's and journald's too,
    // and the kernel makes a raw unix socket a datagram one: only stream and seqpacket pairs.
    for (int type = 0; type <= typeMask; ++type)
        if (type != SOCK_STREAM && type != SOCK_SEQPACKET)
            filter.deny(SCMP_SYS(socketpair), SCMP_A1_32(SCMP_CMP_MASKED_EQ, typeMask, type));
    for (unsigned bit = 4; bit < 32; ++bit)
        if (const unsigned flag = 1u << bit; flag != SOCK_CLOEXEC && flag != SOCK_NONBLOCK)
            filter.deny(SCMP_SYS(socketpair), SCMP_A1_32(SCMP_CMP_MASKED_EQ, flag, flag));
    // A TCP fast-open send connects without connect().
    filter.deny(SCMP_SYS(sendto), SCMP_A3_32(SCMP_CMP_MASKED_EQ, MSG_FASTOPEN, MSG_FASTOPEN));
    filter.deny(SCMP_SYS(sendmsg), SCMP_A2_32(SCMP_CMP_MASKED_EQ, MSG_FASTOPEN, MSG_FASTOPEN));
    filter.deny(SCMP_SYS(sendmmsg), SCMP_A3_32(SCMP_CMP_MASKED_EQ, MSG_FASTOPEN, MSG_FASTOPEN));
}

} // namespace

int exportSystemCallPolicy(bool mountView, int fd) {
    Filter filter;
    if (!filter.valid())
        return -ENOMEM;
    for (const int call : alwaysDenied)
        filter.deny(call);
    // libc falls back from clone3, whose flags sit in memory, to clone, whose flags can be checked.
    filter.deny(SCMP_SYS(clone3), ENOSYS);
    for (const scmp_datum_t flag : namespaceFlags)
        filter.deny(SCMP_SYS(clone), SCMP_A0_64(SCMP_CMP_MASKED_EQ, flag, flag));
    denyOtherSockets(filter);
    // Typing into a terminal, and the console's equivalent.
    filter.deny(SCMP_SYS(ioctl), SCMP_A1_32(SCMP_CMP_EQ, TIOCSTI));
    filter.deny(SCMP_SYS(ioctl), SCMP_A1_32(SCMP_CMP_EQ, TIOCLINUX));
    if (!mountView) {
        for (const int call : deniedWithoutMountView)
            filter.deny(call);
        filter.deny(SCMP_SYS(ioctl), SCMP_A1_32(SCMP_CMP_EQ, FS_IOC_SETFLAGS));
        filter.deny(SCMP_SYS(ioctl), SCMP_A1_32(SCMP_CMP_EQ, FS_IOC_FSSETXATTR));
    }
    return filter.exportTo(fd);
}

} // namespace nelvo::sandbox
