#pragma once

#include "FileDescriptor.h"

#include <chrono>
#include <string>
#include <sys/types.h>

namespace nelvo {

// A shell command started through the sandbox launcher as the leader of its own process group,
// with its standard output and error on two pipes. Whatever happens to the owner, the whole group
// is killed and the leader reaped when it goes away.
class SandboxedProcess {
public:
    // Starts `/bin/zsh -f -c <command>` confined to `root`, in the directory open as
    // `workingDirectory`. Throws io.
    SandboxedProcess(const std::string& root, int workingDirectory, const std::string& command);
    ~SandboxedProcess();
    SandboxedProcess(const SandboxedProcess&) = delete;
    SandboxedProcess& operator=(const SandboxedProcess&) = delete;

    int outputFd() const { return output_.get(); }
    int errorFd() const { return error_.get(); }

    // The leader's wait status once it has ended, checked without blocking. Throws io when the
    // status cannot be read.
    bool hasExited();
    int waitStatus() const { return status_; }

    // Waits at most `pause` for the leader to end or for output on a stream still open, so the
    // polling loop wakes as soon as there is something to do.
    void pause(std::chrono::milliseconds pause, bool outputOpen, bool errorOpen) const;

    // SIGKILL to every process in the group; the leader is reaped when `reap` is set.
    void killGroup(bool reap);

private:
    pid_t pid_ = -1;
    FileDescriptor output_;
    FileDescriptor error_;
    FileDescriptor exitWatch_; // pidfd of the leader, readable once it has ended
    int status_ = 0;
    bool reaped_ = false;
};

// Which sandbox launcher commands are started with. There is deliberately no way to name one by
// path: whoever could would decide what confines the command.
namespace SandboxLauncher {

// From now on commands are started with the launcher open as `fd` (the copy the broker took when
// the companion started), or, with -1, not at all. Called once, before the first command.
void adopt(int fd);

} // namespace SandboxLauncher

} // namespace nelvo
