#include "CommandRequest.h"
#include "FolderBookmark.h"
#include "ServiceWire.h"
#include "Uuid.h"
#include "support/ProcessScan.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace nelvo;
using nelvo::test_support::livingProcessesWith;
using nelvo::test_support::uniqueSleep;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The real service binary, started the way the broker starts it, on a real folder.
class CommandServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("nelvo-service-" + Uuid::random().text());
        fs::create_directories(folder_);
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        socket_ = FileDescriptor(ends[0]);
        const FileDescriptor serviceEnd(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, serviceEnd.get(), serviceSocketFd);
        char* argv[] = {const_cast<char*>(NELVO_COMMAND_SERVICE), nullptr};
        ASSERT_EQ(::posix_spawn(&service_, NELVO_COMMAND_SERVICE, &actions, nullptr, argv, environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }

    void TearDown() override {
        if (service_ > 0) {
            ::kill(service_, SIGKILL);
            ::waitpid(service_, nullptr, 0);
        }
        fs::remove_all(folder_);
    }

    FileCommand command(const std::string& text, std::chrono::milliseconds deadline = 30s) {
        return FileCommand{.id = Uuid::random(),
                           .threadId = Uuid::random(),
                           .folderId = Uuid::random(),
                           .operation = "command",
                           .path = "",
                           .command = text,
                           .deadline = std::chrono::system_clock::now() + deadline};
    }

    void send(const FileCommand& command) {
        const CommandRequest request{
            .bookmark = makeBookmark(folder_), .command = command, .writable = true};
        writeFrame(socket_.get(), encodeJson(toJson(request)));
    }

    ServiceReply reply() {
        const auto frame = readFrame(socket_.get());
        EXPECT_TRUE(frame.has_value());
        return decodeServiceReply(frame.value_or("{}"));
    }

    // The service's exit status, waiting at most `limit`; -1 if it is still running.
    int serviceExit(std::chrono::milliseconds limit) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(service_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > giveUp)
                return -1;
            std::this_thread::sleep_for(5ms);
        }
        service_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool exists(const char* name) const { return fs::exists(folder_ / name); }

    fs::path folder_;
    FileDescriptor socket_;
    pid_t service_ = -1;
};

TEST_F(CommandServiceTest, AnswersOnceWithTheResultAndExits) {
    send(command("printf command-ok > result.txt; cat result.txt"));
    const ServiceReply answer = reply();
    ASSERT_TRUE(answer.result.has_value()) << answer.error.value_or("");
    const FileResult result = fileResultFromJson(*answer.result);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdoutText, "command-ok");
    EXPECT_EQ(readFrame(socket_.get()), std::nullopt);
    EXPECT_EQ(serviceExit(5s), 0);
}

TEST_F(CommandServiceTest, AClosedSocketStopsTheCommandForGood) {
    const std::string foreground = uniqueSleep(3);
    const std::string background = uniqueSleep(1);
    send(command("(sleep " + background +
                 "; printf late > background.txt) & "
                 "printf started > started.txt; sleep " +
                 foreground + "; printf late > late.txt"));
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!exists("started.txt") && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(exists("started.txt"));
    ASSERT_GT(livingProcessesWith(foreground), 0);

    socket_.reset();
    EXPECT_EQ(serviceExit(1s), 0);
    // Every process that could still write a file carries one of the markers (the shells carry
    // both), so with none left the files are final.
    EXPECT_EQ(livingProcessesWith(foreground), 0);
    EXPECT_EQ(livingProcessesWith(background), 0);
    EXPECT_FALSE(exists("late.txt"));
    EXPECT_FALSE(exists("background.txt"));
}

TEST_F(CommandServiceTest, AnExpiredCommandIsStoppedAndAnsweredOffline) {
    const std::string marker = uniqueSleep(5);
    send(command("sleep " + marker + "; printf late > late.txt", 300ms));
    EXPECT_EQ(reply().error, "offline");
    EXPECT_EQ(serviceExit(2s), 0);
    EXPECT_EQ(livingProcessesWith(marker), 0); // so nothing is left to write the file
    EXPECT_FALSE(exists("late.txt"));
}

TEST_F(CommandServiceTest, ARequestItCannotReadIsAnIoFailure) {
    writeFrame(socket_.get(), R"({"bookmark":"!","command":{},"writable":true})");
    EXPECT_EQ(reply().error, "file_operation_failed");
    EXPECT_EQ(serviceExit(2s), 0);
}

TEST_F(CommandServiceTest, AReplacedFolderIsRefused) {
    const FileCommand printing = command("printf moved > moved.txt");
    const CommandRequest request{
        .bookmark = makeBookmark(folder_), .command = printing, .writable = true};
    fs::rename(folder_, folder_.string() + "-old");
    fs::create_directory(folder_);
    writeFrame(socket_.get(), encodeJson(toJson(request)));
    EXPECT_EQ(reply().error, "file_operation_failed");
    EXPECT_FALSE(exists("moved.txt"));
    fs::remove_all(folder_.string() + "-old");
}

} // namespace
