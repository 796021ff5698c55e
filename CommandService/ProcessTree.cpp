#include "ProcessTree.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace nelvo::ProcessTree {

namespace {

// Children of every thread of this process, running or not yet reaped.
std::vector<pid_t> children() {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;)
            pids.push_back(pid);
    }
    return pids;
}

void killChildrenAndTheirGroups() {
    for (const pid_t pid : children()) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
}

} // namespace

void adoptOrphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void killAll() {
    using namespace std::chrono;
    const auto giveUp = steady_clock::now() + seconds(2);
    while (steady_clock::now() < giveUp) {
        // Orphans of a killed parent are re-parented here; kill again until nothing is left.
        killChildrenAndTheirGroups();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (children().empty())
            return;
        std::this_thread::sleep_for(milliseconds(1));
    }
}

} // namespace nelvo::ProcessTree
