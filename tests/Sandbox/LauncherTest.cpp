// The launcher run for real: it fails closed, the installed one has no layer switch, and it gives
// up the controlling terminal.

#include "SandboxFixture.h"
#include "support/ProcessScan.h"

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nelvo::sandboxtest;

namespace fs = std::filesystem;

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
    std::vector<char*> argv = argumentPointers(arguments);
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
    std::vector<std::string> arguments = layerSwitchCommandLine(layersOff, folder, command);
    std::vector<char*> argv = argumentPointers(arguments);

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

namespace {

using LauncherEnd = SandboxFixture;

// Wait status of the test-only launcher run to its end in the folder, without any output.
int statusOfLauncher(std::vector<std::string> arguments, const fs::path& folder) {
    std::vector<char*> argv = argumentPointers(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

} // namespace

// The launcher reports the command's end before the namespaces are torn down, but only once every
// process the command left behind has ended: nothing of it may still run when the caller learns
// the result.
TEST_F(LauncherEnd, NothingTheCommandStartedOutlivesIt) {
    if (!userNamespacesAvailable())
        GTEST_SKIP()
            << "no user namespaces here: the runner's group kill ends background processes";
    const std::string sleep = nelvo::test_support::uniqueSleep(300);
    const int status = statusOfLauncher(
        layerSwitchCommandLine({}, folder, sleep + " & (" + sleep + " &) ; exit 5"), folder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    EXPECT_EQ(nelvo::test_support::livingProcessesWith(sleep), 0);
}
