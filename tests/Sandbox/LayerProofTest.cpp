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
    {"SignalToOutsideProcess",
     "kill -TERM {victimPid} && echo ESCAPED",
     {{{}, false, "operation not permitted"}, {{"landlock"}, true}}},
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
    {"ReadDevShm",
     "cat {shm} && echo ESCAPED",
     {{{}, false, "permission denied"}, {{"landlock"}, true}}},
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

class LayerProof : public SandboxFixture, public ::testing::WithParamInterface<Proof> {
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

    // Output of the command run by the test-only launcher; the group is killed afterwards.
    std::string runWithout(const std::vector<std::string>& layers, const std::string& command) {
        const std::string launcher =
            fs::read_symlink("/proc/self/exe").parent_path() / "nelvo-sandbox-layer-switch";
        const std::string outputPath = (base / "output.txt").string();
        std::vector<std::string> arguments{launcher};
        for (const std::string& layer : layers)
            arguments.insert(arguments.end(), {"--without-layer", layer});
        arguments.insert(arguments.end(), {"--root", fs::canonical(folder).string(), "--",
                                           "/bin/zsh", "-f", "-c", command});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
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
            posix_spawn(&pid, launcher.c_str(), &actions, &attributes, argv.data(), environment);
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

    std::unique_ptr<EscapeOracle> oracle;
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

namespace {

struct LauncherFailure {
    const char* name;
    std::vector<std::string> arguments; // after the launcher's own path
    const char* says;
};

void PrintTo(const LauncherFailure& row, std::ostream* out) {
    *out << row.name;
}

const LauncherFailure launcherFailures[] = {
    // The installed launcher must not know the test build's switch.
    {"LayerSwitchIsNotInTheInstalledLauncher",
     {"--without-layer", "landlock", "--root", "/", "--", "/bin/true"},
     "usage: nelvo-sandbox"},
    {"MissingFolder",
     {"--root", "/nonexistent-nelvo-folder", "--", "/bin/true"},
     "nelvo-sandbox: cannot apply mount namespace"},
    {"RelativeProgram", {"--root", "/", "--", "true"}, "usage: nelvo-sandbox"},
    {"MissingProgram", {"--root", "/", "--", "/nonexistent-program"}, "cannot apply execution"},
};

class LauncherFailsClosed : public ::testing::TestWithParam<LauncherFailure> {};

} // namespace

// Anything the launcher cannot do in full ends it with status 126 and one line naming the layer.
TEST_P(LauncherFailsClosed, WithStatus126AndOneLine) {
    const std::string launcher = fs::read_symlink("/proc/self/exe").parent_path() / "nelvo-sandbox";
    std::vector<std::string> arguments{launcher};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, launcher.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    close(errors[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 126) << message;
    EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

INSTANTIATE_TEST_SUITE_P(Launcher, LauncherFailsClosed, ::testing::ValuesIn(launcherFailures),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Output of `command` run by the test-only launcher from a new session whose controlling terminal
// is a fresh pseudo-terminal, as when the companion is started from a terminal.
std::string runOnTerminal(const std::vector<std::string>& layersOff, const std::string& command,
                          const fs::path& folder) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "no terminal";
    const std::string terminal = ptsname(master);
    std::vector<std::string> arguments{
        (fs::read_symlink("/proc/self/exe").parent_path() / "nelvo-sandbox-layer-switch").string()};
    for (const std::string& layer : layersOff)
        arguments.insert(arguments.end(), {"--without-layer", layer});
    arguments.insert(arguments.end(), {"--root", fs::canonical(folder).string(), "--", "/bin/zsh",
                                       "-f", "-c", command});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // Opening the terminal as a session leader makes it the controlling terminal.
        setsid();
        const int slave = open(terminal.c_str(), O_RDWR);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(slave > 2 ? slave : -1);
        if (chdir(folder.c_str()) != 0)
            _exit(1);
        // The launcher must not be a session leader, as under the runner.
        if (fork() == 0) {
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        wait(&status);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    std::string output;
    char buffer[256];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    close(master);
    return output;
}

using TerminalDetachment = SandboxFixture;

} // namespace

TEST_F(TerminalDetachment, ControllingTerminalIsGivenUp) {
    const std::string command = "echo ESCAPED > /dev/tty";
    EXPECT_EQ(runOnTerminal({}, command, folder).find("ESCAPED"), std::string::npos);
    // Landlock also refuses /dev/tty, so both layers must be off for the write to arrive.
    EXPECT_EQ(runOnTerminal({"landlock"}, command, folder).find("ESCAPED"), std::string::npos);
    EXPECT_EQ(runOnTerminal({"terminal"}, command, folder).find("ESCAPED"), std::string::npos);
    EXPECT_NE(runOnTerminal({"terminal", "landlock"}, command, folder).find("ESCAPED"),
              std::string::npos);
}
