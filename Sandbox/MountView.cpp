#include "Layers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nelvo::sandbox {

namespace {

constexpr const char* layer = "mount namespace";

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

StepResult setReadOnly(const char* path, bool readOnly, unsigned flags) {
    mount_attr attr{};
    (readOnly ? attr.attr_set : attr.attr_clr) = MOUNT_ATTR_RDONLY;
    if (mount_setattr(AT_FDCWD, path, flags, &attr, sizeof attr) != 0)
        return LayerFailure{layer, readOnly ? "read-only remount" : "writable remount", errno};
    return std::nullopt;
}

} // namespace

StepResult enterReadOnlyMountView(const char* root, MountView& view) {
    struct statvfs rootFs {};
    if (statvfs(root, &rootFs) != 0)
        return LayerFailure{layer, "statvfs of the folder", errno};
    const uid_t uid = geteuid();
    const gid_t gid = getegid();

    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        // Distributions may switch user namespaces off; the system call filter then stands in.
        view = MountView::unavailable;
        return std::nullopt;
    }
    if (auto failure = mapOwnIds(uid, gid))
        return failure;
    // Nothing done in here may reach the mounts outside.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
        return LayerFailure{layer, "private propagation", errno};
    // The folder becomes a mount of its own, so it can stay writable while everything else is not.
    if (mount(root, root, nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return LayerFailure{layer, "bind mount of the folder", errno};
    if (auto failure = setReadOnly("/", true, AT_RECURSIVE))
        return failure;
    if (!(rootFs.f_flag & ST_RDONLY)) {
        // A read-only file system mounted somewhere below the folder stays read-only.
        if (setReadOnly(root, false, AT_RECURSIVE))
            if (auto failure = setReadOnly(root, false, 0))
                return failure;
    }
    view = MountView::readOnlyOutsideRoot;
    return std::nullopt;
}

} // namespace nelvo::sandbox
