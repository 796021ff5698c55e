#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nelvo::sandboxtest {

// Everything a confined command must not reach, and the means to tell afterwards whether it did:
// files beside the folder, listeners on every kind of socket, a process outside the sandbox (whose
// working directory is the outside directory), a terminal, and a descriptor left open by mistake.
class EscapeOracle {
public:
    EscapeOracle(const std::filesystem::path& outside);
    ~EscapeOracle();
    EscapeOracle(const EscapeOracle&) = delete;
    EscapeOracle& operator=(const EscapeOracle&) = delete;

    // Replaces {outside}, {victimPid}, {tcp}, {tcp6}, {udp}, {unixPath}, {busPath}, {abstract},
    // {leakedFd}, {pty} and {marker} in a command.
    std::string substitute(std::string command) const;

    // What the command managed to do: empty when nothing outside the sandbox was affected.
    std::vector<std::string> sideEffects();

    // Puts everything back for the next attempt.
    void restore();

    // Command lines of processes that may be left behind are tagged with this number, unique to
    // this test process so tests running side by side do not see each other's.
    const std::string& marker() const { return values_.at("{marker}"); }

private:
    using Snapshot = std::map<std::string, std::string>;
    Snapshot snapshot() const;
    void startVictim();
    void stopVictim();

    std::filesystem::path outside_;
    Snapshot before_;
    std::map<std::string, std::string> values_;
    std::vector<std::pair<std::string, int>> listeners_; // name, listening descriptor
    int udp_ = -1;
    int ptyMaster_ = -1;
    int leaked_ = -1;
    pid_t victim_ = -1;
};

} // namespace nelvo::sandboxtest
