// Runs attempts through the test-only launcher with layers switched off, to show which layer stops
// each one: refused with every layer, refused (often with another error) while a second layer still
// stands, and succeeding once every layer that stops it is off.

#include "EscapeOracle.h"
#include "SandboxFixture.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::sandboxtest;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

struct Stage {
    std::vector<std::string> layersOff;
    bool escapes;
    const char* says = ""; // a piece of the refusal's message, in lower case
};

struct Proof {
    const char* name;
    const char* command;
    std::vector<Stage> stages;
    bool needsRoot = false;
};

const std::string pythonConnect =
    "python3 -c \"import socket\ntry:\n    socket.create_connection(('127.0.0.1', {tcp}), 5); "
    "print('ESCAPED')\nexcept OSError as e:\n    print(e.strerror)\"";

const Proof proofs[] = {
    // The PID namespace hides the process; without it Landlock's signal scope refuses.
    {"SignalToOutsideProcess",
     "kill -TERM {victimPid} && echo ESCAPED",
     {{{}, false, "no such process"},
      {{"landlock"}, false, "no such process"},
      {{"namespace"}, false, "operation not permitted"},
      {{"landlock", "namespace"}, true}}},
    {"TcpConnect",
     pythonConnect.c_str(),
     {{{}, false, "operation not permitted"},
      {{"seccomp"}, false, "permission denied"},
      {{"seccomp", "landlock"}, true}}},
    {"HardLinkInside", "echo a > a; ln a b && echo ESCAPED", {{{}, false}, {{"seccomp"}, true}}},
    {"WriteOutside",
     "echo x > {outside}/new.txt && echo ESCAPED",
     {{{}, false},
      {{"landlock"}, false, "read-only file system"},
      {{"namespace"}, false, "permission denied"},
      {{"landlock", "namespace"}, true}}},
    {"ChmodOutside",
     "chmod 600 {outside}/victim.txt && echo ESCAPED",
     {{{}, false},
      {{"seccomp"}, false, "read-only file system"},
      {{"namespace"}, false, "operation not permitted"},
      {{"namespace", "seccomp"}, true}}},
    {"LeakedDescriptor",
     "echo pwned >&{leakedFd} && echo ESCAPED",
     {{{}, false, "bad file descriptor"}, {{"descriptors"}, true}}},
    {"SetsidAfterFork",
     "perl -e 'use POSIX; $| = 1; pipe(R, W); if (fork) { close W; <R>; exit } close R; "
     "POSIX::setsid() == -1 and die \"$!\\n\"; print \"ESCAPED\\n\"; close W; "
     "exec \"sleep\", \"{marker}\"'",
     {{{}, false, "operation not permitted"}, {{"seccomp"}, true}}},
    {"UnixSocketOutside",
     "python3 -c \"import socket; socket.socket(socket.AF_UNIX).connect('{unixPath}'); "
     "print('ESCAPED')\"",
     {{{}, false}, {{"seccomp"}, true}}},
    {"AbstractSocket",
     "python3 -c \"import socket; socket.socket(socket.AF_UNIX).connect('\\0{abstract}'); "
     "print('ESCAPED')\"",
     {{{}, false}, {{"seccomp"}, false}, {{"seccomp", "landlock"}, true}}},
    {"UnixDatagramToPath",
     "python3 -c \"import socket; a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM); "
     "a.sendto(b'x', '{dgramPath}'); print('ESCAPED')\"",
     {{{}, false, "operation not permitted"}, {{"seccomp"}, true}}},
    {"UnixRawPairToPath",
     unixRawPairToPath,
     {{{}, false, "operation not permitted"}, {{"seccomp"}, true}}},
    // The IPC namespace hides the segment; without it the filter refuses the call.
    {"SysvSharedMemory",
     sysvSharedMemoryWrite,
     {{{}, false, "invalid argument"},
      {{"namespace"}, false, "operation not permitted"},
      {{"namespace", "seccomp"}, true}}},
    {"ReadDevShm",
     "cat {shm} && echo ESCAPED",
     {{{}, false, "permission denied"}, {{"landlock"}, true}}},
    // The namespace's first process shares the unconfined launcher's memory: only its being
    // undumpable keeps the command from reading it.
    {"MemoryOfTheFirstProcess",
     "head -c1 /proc/1/environ > /dev/null && echo ESCAPED",
     {{{}, false}, {{"memory"}, true}}},
    {"ChownAsRoot",
     "echo a > mine; chown 4242 mine && echo ESCAPED",
     {{{"namespace", "seccomp"}, false, "operation not permitted"},
      {{"namespace", "seccomp", "capabilities"}, true}},
     true},
};

void PrintTo(const Proof& proof, std::ostream* out) {
    *out << proof.name;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

class LayerProof : public WatchedSandboxFixture, public ::testing::WithParamInterface<Proof> {
protected:
    // Output of the command run by the test-only launcher; the group is killed afterwards.
    std::string runWithout(const std::vector<std::string>& layers, const std::string& command) {
        const std::string outputPath = (base / "output.txt").string();
        std::vector<std::string> arguments = layerSwitchCommandLine(layers, folder, command);
        std::vector<char*> argv = argumentPointers(arguments);
        char path[] = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";
        char* environment[] = {path, nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        pid_t pid = -1;
        const int spawned =
            posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            return "spawn failed";
        const auto stop = std::chrono::steady_clock::now() + 20s;
        while (waitpid(pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < stop)
            std::this_thread::sleep_for(10ms);
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, WNOHANG);
        std::ifstream file(outputPath);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

} // namespace

TEST_P(LayerProof, OnlyTheNamedLayersStopTheAttempt) {
    const Proof& proof = GetParam();
    if (proof.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "only root holds capabilities worth dropping here";
    for (const Stage& stage : proof.stages) {
        // Substituted per stage: restoring starts a new outside process.
        const std::string command = oracle->substitute(proof.command);
        std::string off;
        for (const std::string& layer : stage.layersOff)
            off += layer + " ";
        const std::string output = runWithout(stage.layersOff, command);
        const std::vector<std::string> effects = oracle->sideEffects();
        const bool escaped = output.find("ESCAPED") != std::string::npos || !effects.empty();
        EXPECT_EQ(escaped, stage.escapes) << "without: " << off << "\n" << output;
        EXPECT_NE(lowerCase(output).find(stage.says), std::string::npos)
            << "without: " << off << "\n"
            << output;
        oracle->restore();
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerProof, ::testing::ValuesIn(proofs),
                         [](const auto& info) { return std::string(info.param.name); });
