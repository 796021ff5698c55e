#include "command/CommandClient.h"

#include "BrokerClient.h"
#include "CommandRequest.h"
#include "FileFailure.h"
#include "FolderBookmark.h"
#include "ServiceWire.h"
#include "async/Async.h"
#include "command/PendingCommand.h"
#include "command/SmokeTestSupport.h"
#include "support/ProcessScan.h"

#include <atomic>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

using namespace nelvo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A folder for the calls, removed afterwards.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("nelvo-client-" + Uuid::random().text());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs one call to its end on the event loop.
    FileResult run(const CommandClient& client, const FileCommand& command, bool writable = true) {
        return waitFor([&] { return client.run(command, folder_, writable); });
    }

    fs::path folder_;
};

// Stands in for the service process at the socket: reads the request, then does what the test
// says (answer with a frame, or say nothing), then goes away or stays silent.
class FakeService {
public:
    explicit FakeService(std::function<void(int peer)> behaviour)
        : behaviour_(std::move(behaviour)) {}
    ~FakeService() { join(); }

    // Waits until the service has done what it does.
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    CommandClient client() {
        return CommandClient([this] {
            ++connections;
            int ends[2];
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
            thread_ = std::thread([this, peer = ends[1]] {
                const FileDescriptor owned(peer);
                request = readFrame(peer);
                behaviour_(peer);
            });
            return FileDescriptor(ends[0]);
        });
    }

    std::atomic<int> connections = 0;
    std::optional<std::string> request;

private:
    std::function<void(int)> behaviour_;
    std::thread thread_;
};

struct RefusalCase {
    const char* name;
    bool writable;
    std::chrono::milliseconds deadline;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class Refusal : public ClientTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ComesBeforeAnyConnection) {
    FakeService service([](int) {});
    const CommandClient client = service.client();
    try {
        run(client, smoke::testCommand("printf forbidden", GetParam().deadline),
            GetParam().writable);
        ADD_FAILURE() << "the call was made";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::accessDenied);
    }
    EXPECT_EQ(service.connections, 0);
}

INSTANTIATE_TEST_SUITE_P(CommandClient, Refusal,
                         ::testing::Values(RefusalCase{"NotWritable", false, 30s},
                                           RefusalCase{"DeadlinePassed", true, -1s},
                                           RefusalCase{"DeadlineIsNow", true, 0s}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase {
    const char* name;
    // The frame the service answers with before it goes away; none: it goes away without one.
    std::optional<std::string> frame;
    // "result", a FileFailure code, or "decoding error".
    std::string expected;
};

void PrintTo(const ReplyCase& row, std::ostream* out) {
    *out << row.name;
}

class Reply : public ClientTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Reply, EndsTheCallOnce) {
    FakeService service([frame = GetParam().frame](int peer) {
        if (frame)
            writeFrame(peer, *frame);
    });
    const CommandClient client = service.client();
    std::string outcome;
    try {
        const FileResult result = run(client, smoke::testCommand("printf ok"));
        EXPECT_EQ(result.stdoutText, "ok");
        outcome = "result";
    } catch (const FileFailure& failure) {
        outcome = failure.rawValue();
    } catch (const RecordError&) {
        outcome = "decoding error";
    }
    EXPECT_EQ(outcome, GetParam().expected);
    EXPECT_EQ(service.connections, 1);
    ASSERT_TRUE(service.request.has_value());
    const CommandRequest request = commandRequestFromJson(parseJson(*service.request));
    EXPECT_TRUE(request.writable);
    EXPECT_EQ(resolveBookmark(request.bookmark).path, fs::canonical(folder_));
}

INSTANTIATE_TEST_SUITE_P(
    CommandClient, Reply,
    ::testing::Values(
        // The connection closes right behind the reply: the reply still counts, once.
        ReplyCase{"ResultThenClose", R"({"result":{"stdout":"ok","exitCode":0}})", "result"},
        ReplyCase{"KnownError", R"({"error":"conflict"})", "conflict"},
        ReplyCase{"UnknownError", R"({"error":"disk_on_fire"})", "file_operation_failed"},
        ReplyCase{"NeitherResultNorError", "{}", "file_operation_failed"},
        ReplyCase{"NotJson", "no json", "file_operation_failed"},
        ReplyCase{"ResultNotAFileResult", R"({"result":{"exitCode":"zero"}})", "decoding error"},
        ReplyCase{"ClosedWithoutReply", std::nullopt, "file_operation_failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, ASilentServiceEndsOfflineAfterTheLimit) {
    VirtualClock clock;
    ScopedClock scope(clock);
    std::atomic<bool> closedByClient = false;
    FakeService service([&](int peer) {
        char byte;
        closedByClient = ::read(peer, &byte, 1) == 0;
    });
    const CommandClient client = service.client();
    const Instant start = clock.now();
    try {
        run(client, smoke::testCommand("sleep 1000", 1h));
        ADD_FAILURE() << "the call returned";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::offline);
    }
    EXPECT_EQ(clock.now() - start, CommandClient::replyLimit);
    service.join();
    EXPECT_TRUE(closedByClient);
}

TEST_F(ClientTest, ACallCancelledBeforeItStartsConnectsToNothing) {
    FakeService service([](int) {});
    const CommandClient client = service.client();
    auto call = spawn([&] { return client.run(smoke::testCommand("printf ok"), folder_, true); });
    call.cancel();
    EXPECT_THROW(waitFor(call), TaskCancelled);
    EXPECT_EQ(service.connections, 0);
}

// Starting the service (the broker's fork and exec) blocked the main thread, which the window
// and the connection loop share, for as long as the broker took to answer.
TEST_F(ClientTest, TheMainThreadRunsWhileTheServiceStarts) {
    std::promise<void> mainThreadRan;
    std::future<void> ran = mainThreadRan.get_future();
    bool answeredAfterMainThreadRan = false;
    const CommandClient client([&] {
        // A broker that answers only once the main thread has run something else.
        Scheduler::postToMainThread([&] { mainThreadRan.set_value(); });
        // Only a client that blocks the main thread waits this out.
        answeredAfterMainThreadRan = ran.wait_for(20s) == std::future_status::ready;
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const FileDescriptor service(ends[1]); // a service that goes away at once
        return FileDescriptor(ends[0]);
    });
    try {
        run(client, smoke::testCommand("printf ok"));
        ADD_FAILURE() << "the call returned";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::io);
    }
    EXPECT_TRUE(answeredAfterMainThreadRan);
}

TEST(PendingCommand, ResumesOnceWhicheverEndingComesFirst) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> resumed = 0;
        PendingCommand pending([&](PendingCommand::Outcome) { ++resumed; });
        std::vector<std::thread> endings;
        for (int i = 0; i < 4; ++i)
            endings.emplace_back([&, i] {
                if (i % 2)
                    pending.finish(std::string("{}"));
                else
                    pending.fail(FileFailure(FileFailure::io));
            });
        for (auto& ending : endings)
            ending.join();
        EXPECT_EQ(resumed, 1);
    }
}

} // namespace
