#include "HubClientFixture.h"
#include "async/WaitFor.h"
#include "hub/HubCalls.h"
#include "hub/HubFailure.h"

using namespace nelvo;
using namespace nelvo::test;
using namespace std::chrono_literals;

namespace {

enum class Ending { serverError, connectionClosed };

struct ReplyCase {
    const char* name;
    Json reply;
    Ending ending;
    const char* textContains;
    HubFailure expected = HubFailure::transport;
};

class HubInvocationFailure : public HubClientTest, public testing::WithParamInterface<ReplyCase> {};

// A server error completion fails only its call and keeps the connection; a server that ends the
// connection fails the call and closes it once.
TEST_P(HubInvocationFailure, EndsTheCallAsTheServerDecided) {
    const ReplyCase& row = GetParam();
    peer().script("Report", Json::array({row.reply, {{"result", true}}}));
    auto connection = connected();
    const CallOutcome outcome = invoke(*connection, "Report", Json::array({{{"name", "x"}}}));
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(textOf(outcome.error).find(row.textContains), std::string::npos)
        << textOf(outcome.error);
    EXPECT_EQ(classifyHubFailure(outcome.error), row.expected);
    if (row.ending == Ending::serverError) {
        EXPECT_TRUE(isA<HubServerError>(outcome.error));
        EXPECT_EQ(invoke(*connection, "Report").result, true);
        EXPECT_EQ(closedCount_, 0);
    } else {
        EXPECT_TRUE(isA<HubTransportError>(outcome.error));
        ASSERT_TRUE(waitClosed());
        runFor(50ms);
        EXPECT_EQ(closedCount_, 1);
        EXPECT_EQ(connection->state(), HubConnection::State::closed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubInvocationFailure,
    testing::Values(
        ReplyCase{"HubException",
                  {{"hubException", "upgrade_required"}},
                  Ending::serverError,
                  "An unexpected error occurred invoking 'Report' on the server. HubException: "
                  "upgrade_required",
                  HubFailure::upgradeRequired},
        ReplyCase{"HubExceptionUnauthorized",
                  {{"hubException", "unauthorized"}},
                  Ending::serverError,
                  "HubException: unauthorized",
                  HubFailure::unauthorized},
        ReplyCase{"UnknownMethod",
                  {{"unknownMethod", true}},
                  Ending::serverError,
                  "Unknown hub method 'Report'"},
        ReplyCase{"BindingFailure",
                  {{"bindingFailure", true}},
                  Ending::serverError,
                  "Failed to invoke 'Report' due to an error on the server."},
        ReplyCase{"CloseWithError",
                  {{"close", {{"error", "Connection closed with an error."}}}},
                  Ending::connectionClosed,
                  "Server returned an error on close"},
        ReplyCase{"CloseWithoutError",
                  {{"close", Json::object()}},
                  Ending::connectionClosed,
                  "connection being closed"},
        ReplyCase{
            "Dropped", {{"drop", true}}, Ending::connectionClosed, "connection being closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubClientTest, ResultsReachTheirOwnCallsWhateverTheOrder) {
    peer().script("Accept", Json::array({{{"result", nullptr}, {"delayMs", 150}}}));
    peer().script("Progress", Json::array({{{"result", true}}}));
    peer().script("Unpair", Json::array({{{"void", true}}}));
    auto connection = connected();
    const auto slow = invokeLater(*connection, "Accept", Json::array({"A"}));
    const auto fast = invokeLater(*connection, "Progress", Json::array({"A"}));
    ASSERT_TRUE(waitUntil([&] { return fast->has_value(); }));
    EXPECT_FALSE(slow->has_value());
    EXPECT_EQ((*fast)->result, true);
    ASSERT_TRUE(waitUntil([&] { return slow->has_value(); }));
    EXPECT_FALSE((*slow)->error);
    EXPECT_TRUE((*slow)->result.is_null());
    EXPECT_TRUE(invoke(*connection, "Unpair").result.is_null());
    // Each call carried its own invocation id and its arguments.
    const Json invocations = peer().state()["invocations"];
    ASSERT_EQ(invocations.size(), 3u);
    EXPECT_NE(invocations[0]["invocationId"], invocations[1]["invocationId"]);
    EXPECT_EQ(invocations[0]["arguments"], Json::array({"A"}));
}

TEST_F(HubClientTest, CloseWhileACallWaitsFailsItAndClosesOnce) {
    peer().script("Report", Json::array({{{"noReply", true}}}));
    auto connection = connected();
    const auto pending = invokeLater(*connection, "Report", Json::array({1}));
    ASSERT_TRUE(waitUntil([] { return peer().state()["invocations"].size() == 1; }));
    peer().control({{"op", "close"}, {"error", "Connection closed with an error."}});
    ASSERT_TRUE(waitUntil([&] { return pending->has_value(); }));
    EXPECT_TRUE(isA<HubTransportError>((*pending)->error));
    ASSERT_TRUE(waitClosed());
    EXPECT_NE(textOf(closedError_).find("Connection closed with an error."), std::string::npos);
    runFor(50ms);
    EXPECT_EQ(closedCount_, 1);
}

TEST_F(HubClientTest, OwnStopFailsAWaitingCall) {
    peer().script("Report", Json::array({{{"noReply", true}}}));
    auto connection = connected();
    const auto pending = invokeLater(*connection, "Report");
    connection->stop();
    ASSERT_TRUE(waitUntil([&] { return pending->has_value(); }));
    EXPECT_TRUE(isA<HubTransportError>((*pending)->error));
    ASSERT_TRUE(waitClosed());
    EXPECT_FALSE(closedError_);
}

// The task waiting for an answer goes on while the frame that carried it is still being handled: it
// may stop the connection and drop the last hold on it there.
TEST_F(HubClientTest, ACallerResumedByItsAnswerMayStopAndDropTheConnection) {
    peer().script("Accept", Json::array({{{"result", true}}}));
    peer().script("Report", Json::array({{{"noReply", true}}}));
    auto connection = connected();
    const auto waiting = invokeLater(*connection, "Report");
    const bool accepted = waitFor([hub = std::move(connection)]() mutable -> Task<bool> {
        Json id = Json::array({"A"});
        const Json answer = co_await hub_calls::invoke(hub, "Accept", std::move(id));
        hub->stop();
        hub.reset();
        co_return answer == Json(true);
    });
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(waitUntil([&] { return waiting->has_value(); }));
    EXPECT_TRUE(isA<HubTransportError>((*waiting)->error));
    ASSERT_TRUE(waitClosed());
    runFor(50ms);
    EXPECT_EQ(closedCount_, 1);
}

TEST_F(HubClientTest, InvokingAClosedOrUnstartedConnectionFails) {
    auto unstarted = build(options());
    EXPECT_TRUE(isA<HubTransportError>(invoke(*unstarted, "Report").error));
    auto connection = connected();
    connection->stop();
    EXPECT_TRUE(isA<HubTransportError>(invoke(*connection, "Report").error));
}

// The workspace server takes a reply at the delivery bound; a server at ASP.NET's stock 32 KiB
// closes the connection instead, and the call must fail rather than wait.
TEST_F(HubClientTest, ReceiveLimitDecidesWhetherALargeReplyPasses) {
    peer().script("Complete", Json::array({{{"result", true}}}));
    const Json bigReply = Json::array({{{"stdout", std::string(983'040, 'x')}}});
    auto connection = connected();
    EXPECT_EQ(invoke(*connection, "Complete", bigReply).result, true);

    peer().configure({{"maxReceiveBytes", 32 * 1024}});
    auto limited = connected();
    const CallOutcome outcome = invoke(*limited, "Complete", bigReply);
    EXPECT_TRUE(isA<HubTransportError>(outcome.error));
    ASSERT_TRUE(waitUntil([this] { return closedCount_ == 1; }));
    EXPECT_NE(textOf(closedError_).find("Connection closed with an error."), std::string::npos);
}

} // namespace
