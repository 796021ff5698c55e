// A runaway command must not starve the user's session: its processes and each process's memory
// are bounded, and whatever it started ends with it.

#include "SandboxFixture.h"
#include "support/ProcessScan.h"

#include <thread>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::sandboxtest;
using namespace std::chrono_literals;

namespace {

using ResourceLimit = SandboxFixture;

// The process count is counted per user in the command's own user namespace; the kernel applies
// no such limit to root, so root's run of these tests skips and the unprivileged run proves them.
bool processCountLimited() {
    return geteuid() != 0 && userNamespacesAvailable();
}

constexpr const char* noProcessLimit =
    "the process count is not limited here: it needs user namespaces and is not applied to root";

} // namespace

// Forks until the kernel refuses, and says how far it got.
TEST_F(ResourceLimit, ProcessCountStopsAForkLoop) {
    if (!processCountLimited())
        GTEST_SKIP() << noProcessLimit;
    const FileResult result = run("python3 -c \"import os, signal\nn = 0\ntry:\n"
                                  "    while n < 5000:\n        if os.fork() == 0:\n"
                                  "            signal.pause()\n        n += 1\n"
                                  "except OSError as e:\n    print(n < 256, e.strerror)\"");
    EXPECT_EQ(result.stdoutText, "True Resource temporarily unavailable\n")
        << result.stderrText.value_or("");
}

// A real fork bomb runs into the limit until the time limit kills it, while another command still
// runs; nothing of the bomb survives.
TEST_F(ResourceLimit, ForkBombEndsAtTheTimeLimitWithNothingLeft) {
    if (!processCountLimited())
        GTEST_SKIP() << noProcessLimit;
    const std::string marker = test_support::uniqueSleep(300);
    std::optional<FileFailure> failure;
    std::thread bomb([&] {
        failure = failureOf(shellCommand("touch started; bomb() { sleep " + marker +
                                         " & bomb | bomb & }; bomb; wait"),
                            5s);
    });
    while (!std::filesystem::exists(folder / "started"))
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(run("echo alive").stdoutText, "alive\n");
    bomb.join();
    EXPECT_EQ(failure, FileFailure::offline);
    bool ended = false;
    for (int attempt = 0; attempt < 200 && !ended; ++attempt) {
        ended = test_support::livingProcessesWith(marker) == 0;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(ended);
}

TEST_F(ResourceLimit, MemoryHogIsRefusedItsAllocation) {
    const FileResult result = run("python3 -c 'bytearray(8 << 30)'");
    EXPECT_NE(result.stderrText.value_or("").find("MemoryError"), std::string::npos)
        << result.stderrText.value_or("");
    EXPECT_EQ(result.exitCode, 1);
}
