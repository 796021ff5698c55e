#pragma once

#include <string>
#include <sys/types.h>

namespace nelvo {

// A shell command started through the sandbox launcher as the leader of its own process group,
// with its standard output and error on two pipes. Whatever happens to the owner, the whole group
// is killed and the leader reaped when it goes away.
class SandboxedProcess {
public:
    // Starts `/bin/zsh -f -c <command>` confined to `root`, in `workingDirectory`. Throws io.
    SandboxedProcess(const std::string& root, const std::string& workingDirectory,
                     const std::string& command);
    ~SandboxedProcess();
    SandboxedProcess(const SandboxedProcess&) = delete;
    SandboxedProcess& operator=(const SandboxedProcess&) = delete;

    int outputFd() const { return output_; }
    int errorFd() const { return error_; }

    // The leader's wait status once it has ended, checked without blocking. Throws io when the
    // status cannot be read.
    bool hasExited();
    int waitStatus() const { return status_; }

    // SIGKILL to every process in the group; the leader is reaped when `reap` is set.
    void killGroup(bool reap);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int error_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

// The launcher installed beside the running executable. There is deliberately no way to point at
// another one: whoever could would decide what confines the command.
std::string sandboxLauncherPath();

} // namespace nelvo
