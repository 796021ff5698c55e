#include "HubClientFixture.h"
#include "async/TaskHandle.h"
#include "async/VirtualClock.h"
#include "async/WaitFor.h"
#include "hub/HubFailure.h"

#include <QCoreApplication>

using namespace nelvo;
using namespace nelvo::test;
using namespace std::chrono_literals;

namespace {

struct StartCase {
    const char* name;
    Json peerSettings;
    HubFailure expected;
    const char* textContains;
    const char* token = HubPeer::token;
    // Short only where the peer never answers: elsewhere a slow machine must not turn a refusal
    // into a time-out.
    std::chrono::milliseconds handshakeTimeout = HubConnectionOptions{}.handshakeTimeout;
};

class HubStartFailure : public HubClientTest, public testing::WithParamInterface<StartCase> {};

// Every way a server can refuse a connection ends the start with an error that classifies right;
// none of them counts as a started connection.
TEST_P(HubStartFailure, EndsInItsCategory) {
    const StartCase& row = GetParam();
    peer().configure(row.peerSettings);
    HubConnectionOptions options = this->options(row.token);
    options.handshakeTimeout = row.handshakeTimeout;
    auto connection = build(options);
    const auto error = start(*connection);
    ASSERT_TRUE(error);
    EXPECT_EQ(classifyHubFailure(error), row.expected) << textOf(error);
    EXPECT_NE(textOf(error).find(row.textContains), std::string::npos) << textOf(error);
    runFor(50ms);
    EXPECT_EQ(closedCount_, 0);
    EXPECT_EQ(connection->state(), HubConnection::State::closed);
}

const Json noWebSockets{
    {"connectionId", "x"},
    {"connectionToken", "x"},
    {"negotiateVersion", 1},
    {"availableTransports",
     Json::array({{{"transport", "LongPolling"}, {"transferFormats", Json::array({"Text"})}}})}};

// A negotiation answer that would crash or swamp a careless reader.
std::string transportsNestedIn(int depth) {
    return R"({"connectionId":"x","availableTransports":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubStartFailure,
    testing::Values(
        StartCase{"WrongTokenOnNegotiation", Json::object(), HubFailure::unauthorized, "'401'",
                  "stale-token"},
        StartCase{"NegotiationErrorField",
                  {{"negotiate", {{"status", 200}, {"body", {{"error", "upgrade_required"}}}}}},
                  HubFailure::upgradeRequired,
                  "upgrade_required"},
        StartCase{"NegotiationRefusedWithReason",
                  {{"negotiate", {{"status", 426}, {"body", {{"error", "upgrade_required"}}}}}},
                  HubFailure::upgradeRequired,
                  "'426'"},
        StartCase{"NegotiationForbidden",
                  {{"negotiate", {{"status", 403}, {"body", "Forbidden"}}}},
                  HubFailure::transport,
                  "'403': Forbidden"},
        StartCase{"NegotiationServerError",
                  {{"negotiate", {{"status", 500}}}},
                  HubFailure::transport,
                  "'500'"},
        StartCase{"NegotiationGarbage",
                  {{"negotiate", {{"status", 200}, {"body", "<html>"}}}},
                  HubFailure::transport,
                  "unreadable"},
        StartCase{"NegotiationRedirectElsewhere",
                  {{"negotiate",
                    {{"status", 200},
                     {"body", {{"url", "https://elsewhere.example/hub"}, {"accessToken", "t"}}}}}},
                  HubFailure::transport,
                  "redirected"},
        StartCase{"NegotiationNumberBeyondADouble",
                  {{"negotiate",
                    {{"status", 200},
                     {"body", R"({"connectionId":"x","availableTransports":[1e400]})"}}}},
                  HubFailure::transport,
                  "unreadable"},
        StartCase{"NegotiationDeeplyNested",
                  {{"negotiate", {{"status", 200}, {"body", transportsNestedIn(1'000)}}}},
                  HubFailure::transport,
                  "unreadable"},
        StartCase{"NegotiationTooLarge",
                  {{"negotiate", {{"status", 200}, {"body", transportsNestedIn(15'000)}}}},
                  HubFailure::transport,
                  "exceeds"},
        StartCase{"NoWebSocketTransport",
                  {{"negotiate", {{"status", 200}, {"body", noWebSockets}}}},
                  HubFailure::transport,
                  "WebSocket transport"},
        StartCase{"UpgradeUnauthorized",
                  {{"upgrade", {{"status", 401}}}},
                  HubFailure::unauthorized,
                  "WebSocket upgrade failed with status code '401'"},
        StartCase{
            "UpgradeUnknownId", {{"upgrade", {{"status", 404}}}}, HubFailure::transport, "'404'"},
        StartCase{
            "UpgradeReusedId", {{"upgrade", {{"status", 409}}}}, HubFailure::transport, "'409'"},
        StartCase{"HandshakeUpgradeRequired",
                  {{"handshake", {{"error", "upgrade_required"}}}},
                  HubFailure::upgradeRequired,
                  "handshake error: upgrade_required"},
        StartCase{"HandshakeRefused",
                  {{"handshake", {{"error", "Requested protocol 'json' is not available."}}}},
                  HubFailure::transport,
                  "not available"},
        StartCase{"HandshakeNeverAnswered",
                  {{"handshake", {{"silent", true}}}},
                  HubFailure::transport,
                  "handshake timeout",
                  HubPeer::token,
                  300ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubClientTest, SendsTheTokenOnNegotiationAndUpgradeAndTheJsonHandshake) {
    auto connection = connected();
    EXPECT_EQ(connection->state(), HubConnection::State::connected);
    const Json state = peer().state();
    ASSERT_EQ(state["negotiations"].size(), 1u);
    EXPECT_EQ(state["negotiations"][0]["tokenMatched"], true);
    EXPECT_EQ(state["negotiations"][0]["negotiateVersion"], "1");
    ASSERT_EQ(state["upgrades"].size(), 1u);
    EXPECT_EQ(state["upgrades"][0]["tokenMatched"], true);
    EXPECT_EQ(state["upgrades"][0]["status"], 101);
    EXPECT_EQ(state["connections"][0]["handshake"], (Json{{"protocol", "json"}, {"version", 1}}));
}

TEST_F(HubClientTest, HandshakeTimeoutIsATimeout) {
    peer().configure({{"handshake", {{"silent", true}}}});
    HubConnectionOptions options = this->options();
    options.handshakeTimeout = 200ms;
    auto connection = build(options);
    EXPECT_TRUE(isA<HubTimeoutError>(start(*connection)));
}

TEST_F(HubClientTest, StopIsHarmlessBeforeStartAndAfterClose) {
    auto never = build(options());
    never->stop();
    never->stop();
    auto connection = connected();
    connection->stop();
    connection->stop();
    ASSERT_TRUE(waitClosed());
    runFor(50ms);
    // Its own stop counts as the one close, without an error.
    EXPECT_EQ(closedCount_, 1);
    EXPECT_FALSE(closedError_);
    // The peer saw a close message before the socket went.
    ASSERT_TRUE(
        waitUntil([] { return !peer().state()["connections"][0]["closeReceived"].is_null(); }));
}

TEST_F(HubClientTest, StopDuringStartFailsTheStartWithoutAClose) {
    peer().configure({{"handshake", {{"silent", true}}}});
    auto connection = build(options());
    std::optional<std::exception_ptr> outcome;
    connection->start([&](std::exception_ptr error) { outcome = error; });
    ASSERT_TRUE(waitUntil([] { return peer().state()["connections"].size() == 1; }));
    connection->stop();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(*outcome);
    runFor(50ms);
    EXPECT_EQ(closedCount_, 0);
}

// A time limit whose wake-up was already queued when the connection was deleted resumed into the
// freed connection.
TEST_F(HubClientTest, ADeletedConnectionIgnoresATimeLimitAlreadyDue) {
    peer().configure({{"handshake", {{"silent", true}}}});
    VirtualClock clock;
    clock.setAutoAdvance(false);
    HubConnectionOptions options = this->options();
    options.clock = &clock;
    options.handshakeTimeout = 5s;
    auto connection = build(options);
    const QPointer<HubConnection> watched(connection.get());
    bool deletedFirst = false;
    // Due at the same instant as the handshake limit but queued first, so it runs first in the
    // same batch of wake-ups, and deletes the connection there.
    const auto deleter = spawn([&]() -> Task<void> {
        co_await clock.sleepFor(5s);
        connection.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        deletedFirst = watched.isNull();
    });
    clock.settle();
    std::optional<std::exception_ptr> outcome;
    connection->start([&outcome](std::exception_ptr error) { outcome = error; });
    ASSERT_TRUE(waitUntil([] { return peer().state()["connections"].size() == 1; }));
    clock.advance(5s);
    waitFor(deleter);
    EXPECT_TRUE(deletedFirst);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    // Ended by the deletion's stop, not by the limit.
    EXPECT_FALSE(isA<HubTimeoutError>(*outcome)) << textOf(*outcome);
}

TEST_F(HubClientTest, StartsOnlyOnce) {
    auto connection = connected();
    EXPECT_TRUE(isA<HubTransportError>(start(*connection)));
    EXPECT_EQ(connection->state(), HubConnection::State::connected);
}

} // namespace
