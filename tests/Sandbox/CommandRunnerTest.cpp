#include "FileFailure.h"
#include "SandboxFixture.h"
#include "support/ProcessScan.h"

#include <fstream>
#include <thread>

using namespace nelvo;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

class CommandRunner : public sandboxtest::SandboxFixture {
protected:
    // Background processes are found by their unique sleep, as their process ids inside the
    // command's PID namespace mean nothing here.
    const std::string sleep = "sleep " + test_support::uniqueSleep(300);

    // True once every process running the unique sleep has ended, allowing a moment for a SIGKILL
    // already sent to land.
    bool backgroundEnds() const {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (test_support::livingProcessesWith(sleep) == 0)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

std::string paddedTo(std::size_t bytes, std::string command) {
    command += " #";
    command.resize(bytes, 'x');
    return command;
}

struct RefusedCase {
    const char* name;
    std::optional<std::string> text;
    bool writable;
};

class RefusedCommand : public CommandRunner, public ::testing::WithParamInterface<RefusedCase> {};

} // namespace

// Each refusal must come before anything is spawned: the command would leave a marker file.
TEST_P(RefusedCommand, IsAccessDeniedAndNothingRuns) {
    FileCommand command = shellCommand("");
    command.command = GetParam().text;
    try {
        runCommand(command, folder, GetParam().writable, cancellation, 5s);
        ADD_FAILURE() << "ran";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure, FileFailure::accessDenied);
    }
    EXPECT_FALSE(fs::exists(folder / "spawned"));
}

INSTANTIATE_TEST_SUITE_P(
    Preconditions, RefusedCommand,
    ::testing::Values(RefusedCase{"NotWritable", "touch spawned", false},
                      RefusedCase{"NoCommand", std::nullopt, true}, RefusedCase{"Empty", "", true},
                      RefusedCase{"SpacesAndLineBreaks", "  \n\t\r\n  ", true},
                      RefusedCase{"UnicodeSpacesOnly", "\u00A0\u2003\u3000\u2028", true},
                      RefusedCase{"OneByteOverTheLimit", paddedTo(16'385, "touch spawned"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandRunner, LongestCommandRunsAndLeadingSpacesReachTheShell) {
    const std::string longest = paddedTo(16'384, "   echo \"${#ZSH_EXECUTION_STRING}\"");
    const FileResult result = run(longest);
    EXPECT_EQ(result.stdoutText, "16384\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.truncated, false);
}

TEST_F(CommandRunner, ExitStatusAndSignalBecomeTheExitCode) {
    EXPECT_EQ(run("echo out; echo err >&2; exit 3").exitCode, 3);
    const FileResult streams = run("echo out; echo err >&2; exit 3");
    EXPECT_EQ(streams.stdoutText, "out\n");
    EXPECT_EQ(streams.stderrText, "err\n");
    EXPECT_EQ(run("kill -TERM $$").exitCode, 143);
}

// A full pipe must never stall the command: the rest is read and dropped.
TEST_F(CommandRunner, FloodedOutputIsCutAndTheCommandEndsNormally) {
    const FileResult result =
        run("head -c 300000 /dev/zero | tr '\\0' a; head -c 300000 /dev/zero | tr '\\0' b >&2");
    // Compared whole, not printed: a failure must not flood the log.
    EXPECT_TRUE(result.stdoutText == std::string(262'144, 'a'));
    EXPECT_TRUE(result.stderrText == std::string(262'144, 'b'));
    EXPECT_EQ(result.truncated, true);
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(CommandRunner, InvalidUtf8ArrivesAsReplacementCharacters) {
    EXPECT_EQ(run("printf 'a\\xffb\\xc3'").stdoutText, "a\uFFFDb\uFFFD");
}

// Background processes keep the pipes open; the runner must neither wait for them nor leave them.
TEST_F(CommandRunner, BackgroundProcessIsKilledWhenTheCommandEnds) {
    const FileResult result =
        run(sleep + " & touch started; nohup " + sleep + " >/dev/null 2>&1 &");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(fs::exists(folder / "started"));
    EXPECT_TRUE(backgroundEnds());
}

TEST_F(CommandRunner, TimeLimitKillsTheWholeGroupEvenWhenSigtermIsIgnored) {
    const auto started = std::chrono::steady_clock::now();
    const auto failure =
        failureOf(shellCommand("trap '' TERM; " + sleep + " & touch started; sleep 300"), 2s);
    EXPECT_EQ(failure, FileFailure::offline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    ASSERT_TRUE(fs::exists(folder / "started"));
    EXPECT_TRUE(backgroundEnds());
}

TEST_F(CommandRunner, DeadlineBeforeTheTimeLimitEndsTheCommand) {
    FileCommand command = shellCommand("sleep 300");
    command.deadline = std::chrono::system_clock::now() + 500ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(command, 60s), FileFailure::offline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(CommandRunner, CancellationWhileRunningKillsTheGroup) {
    std::thread canceller([this] {
        // Waits until the command has started its background process.
        while (!fs::exists(folder / "started"))
            std::this_thread::sleep_for(5ms);
        cancellation.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf(shellCommand(sleep + " & touch started; sleep 300"), 60s),
              FileFailure::cancelled);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(backgroundEnds());
}

TEST_F(CommandRunner, CancellationBeforeTheStartIsCancelled) {
    cancellation.cancel();
    EXPECT_EQ(failureOf(shellCommand("true")), FileFailure::cancelled);
}

TEST_F(CommandRunner, WorkingDirectoryIsResolvedInsideTheFolder) {
    fs::create_directories(folder / "sub" / "deeper");
    fs::create_directory_symlink("sub", folder / "inside-link");
    fs::create_directory_symlink(outside, folder / "outside-link");
    std::ofstream(folder / "file.txt") << "x";
    const std::string resolvedFolder = fs::canonical(folder).string();

    const FileResult sub =
        runCommand(shellCommand("pwd", "sub/deeper"), folder, true, cancellation);
    EXPECT_EQ(sub.stdoutText, resolvedFolder + "/sub/deeper\n");
    const FileResult linked =
        runCommand(shellCommand("pwd", "inside-link"), folder, true, cancellation);
    EXPECT_EQ(linked.stdoutText, resolvedFolder + "/sub\n");

    EXPECT_EQ(failureOf(shellCommand("touch escaped", "outside-link")), FileFailure::accessDenied);
    EXPECT_EQ(failureOf(shellCommand("true", "../outside")), FileFailure::accessDenied);
    EXPECT_EQ(failureOf(shellCommand("true", "missing")), FileFailure::accessDenied);
    EXPECT_EQ(failureOf(shellCommand("true", "file.txt")), FileFailure::io);
    EXPECT_FALSE(fs::exists(outside / "escaped"));
}

// A folder whose name extends another's is not inside it.
TEST_F(CommandRunner, SiblingWithTheFolderAsPrefixIsOutside) {
    fs::create_directory(base / "folder-sibling");
    fs::create_directory_symlink(base / "folder-sibling", folder / "sibling");
    EXPECT_EQ(failureOf(shellCommand("true", "sibling")), FileFailure::accessDenied);
}
