#include "BrokerClient.h"
#include "FileFailure.h"
#include "async/Async.h"
#include "command/CommandClient.h"
#include "command/SmokeTestSupport.h"
#include "support/ProcessScan.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace nelvo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The client against the real broker, service and launcher of this build.
class CommandClientServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("nelvo-client-" + Uuid::random().text());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    Task<void> waitForFile(fs::path file) {
        for (int waits = 0; waits < 500 && !fs::exists(file); ++waits)
            co_await Clock::current().sleepFor(20ms);
    }

    BrokerClient broker_ = BrokerClient::start(
        InstallLayout{.companion = "/nonexistent", .programs = NELVO_PROGRAMS_DIR});
    const CommandClient client_{[this] { return broker_.startCommandService(); }};
    fs::path folder_;
};

TEST_F(CommandClientServiceTest, RunsACommandInTheFolder) {
    const FileResult result = waitFor([&] {
        return client_.run(smoke::testCommand("printf hello > a.txt; cat a.txt"), folder_, true);
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutText, "hello");
}

TEST_F(CommandClientServiceTest, CancellingDuringTheCommandStopsItAndLeavesNothingRunning) {
    const std::string marker = test_support::uniqueSleep(2);
    auto call = spawn([&] {
        return client_.run(smoke::testCommand("printf started > started.txt; sleep " + marker +
                                              "; printf late > late.txt"),
                           folder_, true);
    });
    waitFor([&] { return waitForFile(folder_ / "started.txt"); });
    ASSERT_TRUE(fs::exists(folder_ / "started.txt"));
    call.cancel();
    try {
        waitFor(call);
        ADD_FAILURE() << "the cancelled call returned a result";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::io);
    }
    // The service kills the command as soon as it sees the connection close. The shell carries
    // the marker too, so with no process left nothing can write the file any more.
    for (int waits = 0; waits < 100 && test_support::livingProcessesWith(marker) > 0; ++waits)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(test_support::livingProcessesWith(marker), 0);
    EXPECT_FALSE(fs::exists(folder_ / "late.txt"));
}

} // namespace
