#include "Layers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/mount.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nelvo::sandbox {

namespace {

constexpr const char* layer = "mount namespace";
constexpr const char* privateTmpOptions = "size=512m,nr_inodes=65536,mode=1777";

bool writeWhole(const char* path, const char* text, int length) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text, length) == length;
    const int saved = errno;
    close(fd);
    errno = saved;
    return written;
}

// Maps the caller's own user and group id, so files keep the owners they have outside.
StepResult mapOwnIds(uid_t uid, gid_t gid) {
    char line[64];
    if (!writeWhole("/proc/self/setgroups", "deny", 4))
        return LayerFailure{layer, "setgroups", errno};
    int length = std::snprintf(line, sizeof line, "%u %u 1", uid, uid);
    if (!writeWhole("/proc/self/uid_map", line, length))
        return LayerFailure{layer, "uid_map", errno};
    length = std::snprintf(line, sizeof line, "%u %u 1", gid, gid);
    if (!writeWhole("/proc/self/gid_map", line, length))
        return LayerFailure{layer, "gid_map", errno};
    return std::nullopt;
}

StepResult setReadOnly(const char* path, bool readOnly, unsigned flags,
                       std::uint64_t propagation = 0) {
    mount_attr attr{};
    (readOnly ? attr.attr_set : attr.attr_clr) = MOUNT_ATTR_RDONLY;
    attr.propagation = propagation;
    if (syscall(SYS_mount_setattr, AT_FDCWD, path, flags, &attr, sizeof attr) != 0)
        return LayerFailure{layer, readOnly ? "read-only remount" : "writable remount", errno};
    return std::nullopt;
}

// A folder inside /tmp, or one holding it, keeps the real /tmp: writes through a link to a file
// beside the folder would otherwise seem to succeed, landing in the private copy.
bool overlapsTmp(const char* root) {
    return std::strcmp(root, "/") == 0 || std::strcmp(root, "/tmp") == 0 ||
           std::strncmp(root, "/tmp/", 5) == 0;
}

} // namespace

StepResult enterPrivateNamespaces(const char* root, View& view) {
    struct statvfs rootFs {};
    if (statvfs(root, &rootFs) != 0)
        return LayerFailure{layer, "statvfs of the folder", errno};
    const uid_t uid = geteuid();
    const gid_t gid = getegid();

    // The IPC namespace hides the user's SysV shared memory, queues and semaphores; the PID
    // namespace holds the command's processes, whose first one the launcher forks next.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWPID) != 0) {
        // Distributions may switch user namespaces off; the system call filter then stands in.
        view = View{};
        return std::nullopt;
    }
    if (auto failure = mapOwnIds(uid, gid))
        return failure;
    // The folder becomes a mount of its own, so it can stay writable while everything else is not.
    if (mount(root, root, nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return LayerFailure{layer, "bind mount of the folder", errno};
    // Here-documents, mktemp and compilers need a /tmp; this one is empty and ends with the
    // command. A system without /tmp keeps it closed.
    if (!overlapsTmp(root)) {
        if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, privateTmpOptions) == 0)
            view.privateTmp = true;
        else if (errno != ENOENT)
            return LayerFailure{layer, "private /tmp", errno};
    }
    // Every mount read-only and private in one call: nothing done in here may reach the mounts
    // outside, and nothing mounted outside later (a USB stick, an automount) may appear in here,
    // where it would not be read-only. Until then the copied mounts only receive (the kernel made
    // them slaves of the host's), and the call covers whatever arrived meanwhile.
    if (auto failure = setReadOnly("/", true, AT_RECURSIVE, MS_PRIVATE))
        return failure;
    if (view.privateTmp)
        if (auto failure = setReadOnly("/tmp", false, 0))
            return failure;
    if (!(rootFs.f_flag & ST_RDONLY)) {
        // A read-only file system mounted somewhere below the folder stays read-only.
        if (setReadOnly(root, false, AT_RECURSIVE))
            if (auto failure = setReadOnly(root, false, 0))
                return failure;
    }
    view.isolated = true;
    return std::nullopt;
}

void mountPrivateProc(View& view) {
    // The kernel refuses a new procfs where the host's /proc is partly hidden (some containers).
    view.privateProc =
        view.isolated &&
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC | MS_RDONLY, nullptr) == 0;
}

} // namespace nelvo::sandbox
