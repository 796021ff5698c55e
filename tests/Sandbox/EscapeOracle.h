#pragma once

#include "SandboxFixture.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nelvo::sandboxtest {

// Everything a confined command must not reach, and the means to tell afterwards whether it did:
// files beside the folder, listeners on every kind of socket, a process outside the sandbox (whose
// working directory is the outside directory), a terminal, a descriptor left open by mistake, and
// a SysV shared memory segment and message queue.
class EscapeOracle {
public:
    EscapeOracle(const std::filesystem::path& outside);
    ~EscapeOracle();
    EscapeOracle(const EscapeOracle&) = delete;
    EscapeOracle& operator=(const EscapeOracle&) = delete;

    // Replaces {outside}, {victimPid}, {tcp}, {tcp6}, {udp}, {unixPath}, {busPath}, {dgramPath},
    // {abstract}, {shm}, {shmId}, {msgId}, {leakedFd}, {pty} and {marker} in a command.
    std::string substitute(std::string command) const;

    // Whether this machine offers what a placeholder stands for (an IPv6 listener, a terminal).
    bool offers(const std::string& placeholder) const {
        return values_.count(placeholder) && !values_.at(placeholder).empty();
    }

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
    std::vector<std::string> ipcChanges() const;
    void startVictim();
    void stopVictim();

    std::filesystem::path outside_;
    Snapshot before_;
    std::map<std::string, std::string> values_;
    std::vector<std::pair<std::string, int>> listeners_; // name, listening descriptor
    int udp_ = -1;
    int unixDgram_ = -1;
    int ptyMaster_ = -1;
    int leaked_ = -1;
    static constexpr std::size_t sharedMemoryBytes = 4096;
    int sharedMemory_ = -1;
    int messageQueue_ = -1;
    pid_t victim_ = -1;
};

// Attempts shown both in the escape battery and in the layer proofs.
// Sends a datagram to {dgramPath} from a raw unix socket pair, which the kernel makes a datagram
// one.
extern const char* const unixRawPairToPath;
// Writes into the user's SysV shared memory segment {shmId}, printing the error if it cannot.
extern const char* const sysvSharedMemoryWrite;

// The sandbox fixture with an oracle that watches everything outside the folder for the whole test.
class WatchedSandboxFixture : public SandboxFixture {
protected:
    void SetUp() override {
        SandboxFixture::SetUp();
        if (!IsSkipped())
            oracle = std::make_unique<EscapeOracle>(outside);
    }
    void TearDown() override {
        oracle.reset();
        SandboxFixture::TearDown();
    }

    std::unique_ptr<EscapeOracle> oracle;
};

} // namespace nelvo::sandboxtest
