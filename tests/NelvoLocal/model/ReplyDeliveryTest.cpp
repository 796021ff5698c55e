#include "CommandFixture.h"
#include "async/Errors.h"
#include "hub/HubErrors.h"

using namespace nelvo;
using namespace nelvo::testing_support;

namespace {

class ReplyDeliveryTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::view);
    }

    static std::vector<Uuid> idsOf(const std::vector<FileReply>& replies) {
        std::vector<Uuid> ids;
        for (const FileReply& reply : replies)
            ids.push_back(reply.id);
        return ids;
    }

    ApprovedFolder docs;
};

// Replies held while offline must reach the server in the order the commands ended.
TEST_F(ReplyDeliveryTest, OfflineRepliesKeepTheNewestSixteenAndFlushOldestFirst) {
    model().setOnline(false);
    std::vector<Uuid> ids;
    for (int i = 0; i < 17; ++i) {
        const DeviceCommand offered = command(docs, "list");
        ids.push_back(offered.id);
        runCommand(offered);
    }
    EXPECT_TRUE(hub->callsOf("Complete").empty());
    ASSERT_EQ(model().runtime().pendingReplies.size(), 16u);

    const std::shared_ptr<HubDouble> next = holdingHub();
    run(model().flushReplies(next));
    EXPECT_EQ(idsOf(completes(*next)), std::vector<Uuid>(ids.begin() + 1, ids.end()));
    EXPECT_TRUE(model().runtime().pendingReplies.empty());
    EXPECT_TRUE(completes(*next).front().success);
}

// A flush that is stopped must neither lose the replies it had not tried nor leave a delivery
// counted as running, which would hold off a relaunch for good.
TEST_F(ReplyDeliveryTest, AFlushStoppedHalfwayKeepsTheRepliesNotTriedYet) {
    model().setOnline(false);
    std::vector<Uuid> ids;
    for (int i = 0; i < 3; ++i) {
        const DeviceCommand offered = command(docs, "list");
        ids.push_back(offered.id);
        runCommand(offered);
    }
    const std::shared_ptr<HubDouble> next = connectHub(); // "Complete" held open
    const TaskHandle<void> flush = spawn(model().flushReplies(next));
    runUntil([&] { return !next->callsOf("Complete").empty(); });
    flush.cancel();
    settleTasks();

    EXPECT_EQ(model().runtime().deliveries, 0);
    const ReplyQueue& queued = model().runtime().pendingReplies;
    EXPECT_EQ(idsOf({queued.begin(), queued.end()}), std::vector<Uuid>(ids.begin() + 1, ids.end()));
}

struct CompleteFailure {
    const char* name;
    std::function<void(HubDouble&, std::size_t call)> fail;
    bool queued;
    std::optional<std::string> reason;
};

class CompleteFailureTest : public ReplyDeliveryTest,
                            public testing::WithParamInterface<CompleteFailure> {};

// Only a failure to reach the server keeps the reply for the next connection and ends the
// session; an error answer from the server is final.
TEST_P(CompleteFailureTest, QueuesTheReplyOnlyWhenTheServerWasNotReached) {
    const CompleteFailure& row = GetParam();
    hub = connectHub();
    hub->script("Accept", Json(true));
    std::vector<HubFailure> sessionEnds;
    model().runtime().reportFailure = [&](HubFailure failure) { sessionEnds.push_back(failure); };

    model().receive(command(docs, "list"), hub);
    runUntil([&] { return !hub->callsOf("Complete").empty(); });
    const std::size_t complete = hub->calls().size() - 1;
    row.fail(*hub, complete);
    runUntilIdle();

    EXPECT_EQ(hub->callsOf("Complete").size(), 1u);
    EXPECT_EQ(model().runtime().pendingReplies.size(), row.queued ? 1u : 0u);
    EXPECT_EQ(model().online(), !row.queued);
    EXPECT_EQ(sessionEnds.size(), row.queued ? 1u : 0u);
    const auto& recovery = model().runtime().pendingRecovery.pending();
    EXPECT_EQ(recovery.has_value(), row.reason.has_value());
    if (recovery && row.reason) {
        EXPECT_EQ(recovery->source, "complete");
        EXPECT_EQ(recovery->reason, *row.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Delivery, CompleteFailureTest,
    testing::Values(CompleteFailure{"ServerErrorAnswer",
                                    [](HubDouble& hub, std::size_t call) {
                                        hub.fail(call, hubError<HubServerError>("unknown command"));
                                    },
                                    false, std::nullopt},
                    CompleteFailure{"ConnectionLost",
                                    [](HubDouble& hub, std::size_t call) {
                                        hub.fail(call, hubError<HubTransportError>("closed"));
                                    },
                                    true, "transport"},
                    CompleteFailure{"NoAnswerInFiveSeconds", [](HubDouble&, std::size_t) {}, true,
                                    "timeout"}),
    [](const testing::TestParamInfo<CompleteFailure>& info) { return info.param.name; });

} // namespace
