#include "SandboxFixture.h"

#include "FileFailure.h"

#include <csignal>
#include <fstream>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace nelvo::sandboxtest {

namespace fs = std::filesystem;

void SandboxFixture::SetUp() {
    // Not in /tmp: the command gets a private /tmp, in which the outside directory would not exist
    // at all, and attempts on it would prove nothing.
    std::string pattern = "/var/tmp/nelvo-sandbox-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    folder = base / "folder";
    outside = base / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt") << "untouched\n";

    const FileResult probe = run("true");
    const std::string said = probe.stderrText.value_or("");
    // A layer that fails also ends the launcher with 126: only a kernel without the Landlock it
    // needs, said in the launcher's own words, is a reason to skip.
    if (probe.exitCode == 126 && said.starts_with("nelvo-sandbox: cannot apply Landlock") &&
        said.find("kernel") != std::string::npos)
        GTEST_SKIP() << "the sandbox cannot run on this kernel: " << said;
    ASSERT_EQ(probe.exitCode, 0) << said;
}

void SandboxFixture::TearDown() {
    std::error_code ignored;
    fs::permissions(base, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(base, ignored);
}

FileCommand SandboxFixture::shellCommand(std::string text, std::string path) const {
    return FileCommand{.operation = "command",
                       .path = std::move(path),
                       .command = std::move(text),
                       .deadline = std::chrono::system_clock::now() + std::chrono::hours(1)};
}

FileResult SandboxFixture::run(const std::string& text, std::chrono::milliseconds limit) {
    try {
        return runCommand(shellCommand(text), folder, true, cancellation, limit);
    } catch (const FileFailure& failure) {
        ADD_FAILURE() << "command failed with " << failure.rawValue() << ": " << text;
        return {};
    }
}

std::optional<FileFailure> SandboxFixture::failureOf(const FileCommand& command,
                                                     std::chrono::milliseconds limit) {
    try {
        runCommand(command, folder, true, cancellation, limit);
        return std::nullopt;
    } catch (const FileFailure& failure) {
        return failure;
    }
}

bool processRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The state follows the parenthesised command name, which may itself hold parentheses.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

bool processEnds(pid_t pid) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (!processRunning(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> layerSwitchCommandLine(const std::vector<std::string>& layersOff,
                                                const fs::path& folder,
                                                const std::string& command) {
    std::vector<std::string> arguments{
        (fs::read_symlink("/proc/self/exe").parent_path() / "nelvo-sandbox-layer-switch").string()};
    for (const std::string& layer : layersOff)
        arguments.insert(arguments.end(), {"--without-layer", layer});
    arguments.insert(arguments.end(), {"--root", fs::canonical(folder).string(), "--", "/bin/zsh",
                                       "-f", "-c", command});
    return arguments;
}

std::vector<char*> argumentPointers(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

bool userNamespacesAvailable() {
    const pid_t child = fork();
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace nelvo::sandboxtest
