#include "HubClientFixture.h"
#include "async/VirtualClock.h"

#include <QWebSocket>

using namespace nelvo;
using namespace nelvo::test;
using namespace std::chrono_literals;

namespace {

// The client's own defaults (a ping after 15 s of sending nothing, given up after 30 s of hearing
// nothing), run in virtual time that moves only when the test says so; the network stays real.
class HubLiveness : public HubClientTest {
protected:
    void SetUp() override {
        HubClientTest::SetUp();
        clock.setAutoAdvance(false);
        peer().configure({{"keepAliveMs", 0}}); // the server sends pings only when told to
    }

    std::shared_ptr<HubConnection> connectedOnVirtualTime() {
        HubConnectionOptions options = this->options();
        options.clock = &clock;
        return connected(options);
    }

    int pingsAtPeer() { return peer().state()["connections"][0]["pingsReceived"].get<int>(); }

    VirtualClock clock;
};

TEST_F(HubLiveness, PingsAfterFifteenQuietSeconds) {
    peer().script("Progress", Json::array({{{"result", true}}}));
    auto connection = connectedOnVirtualTime();
    clock.advance(14s);
    runFor(50ms);
    EXPECT_EQ(pingsAtPeer(), 0);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return pingsAtPeer() == 1; }));
    // Sending anything postpones the next ping.
    clock.advance(10s);
    EXPECT_EQ(invoke(*connection, "Progress", Json::array({"x"})).result, true);
    clock.advance(14s);
    runFor(50ms);
    EXPECT_EQ(pingsAtPeer(), 1);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return pingsAtPeer() == 2; }));
}

// Anything heard from the server keeps the connection; thirty seconds of silence end it.
TEST_F(HubLiveness, ASilentServerIsGivenUpAfterThirtySeconds) {
    auto connection = connectedOnVirtualTime();
    // Connected after the client's own handler, so it counts a message once the client has it.
    int messagesTaken = 0;
    QObject::connect(connection->findChild<QWebSocket*>(), &QWebSocket::textMessageReceived,
                     [&messagesTaken] { ++messagesTaken; });
    clock.advance(20s);
    peer().control({{"op", "send"}, {"frames", Json::array({"{\"type\":6}\x1e"})}});
    // The server's ping arrives at virtual second 20.
    ASSERT_TRUE(waitUntil([&] { return messagesTaken == 1; }));
    clock.advance(29s);
    runFor(50ms);
    EXPECT_EQ(connection->state(), HubConnection::State::connected);
    EXPECT_EQ(closedCount_, 0);
    peer().control({{"op", "silence"}});
    clock.advance(1s);
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(isA<HubTimeoutError>(closedError_)) << textOf(closedError_);
    EXPECT_NE(textOf(closedError_).find("Server timeout elapsed"), std::string::npos);
}

// The server host vanished: the TCP connection stays up but nothing is read or written any more.
TEST_F(HubLiveness, AHalfOpenConnectionIsDetectedAndFailsWaitingCalls) {
    peer().script("Report", Json::array({{{"result", true}}}));
    auto connection = connectedOnVirtualTime();
    peer().control({{"op", "freeze"}});
    const auto pending = invokeLater(*connection, "Report");
    runFor(50ms);
    EXPECT_FALSE(pending->has_value());
    clock.advance(30s);
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(isA<HubTimeoutError>(closedError_));
    ASSERT_TRUE(waitUntil([&] { return pending->has_value(); }));
    EXPECT_TRUE(isA<HubTransportError>((*pending)->error));
}

TEST_F(HubLiveness, AServerThatNeverAnswersTheHandshakeFailsTheStart) {
    peer().configure({{"handshake", {{"silent", true}}}});
    HubConnectionOptions options = this->options();
    options.clock = &clock;
    auto connection = build(options);
    std::optional<std::exception_ptr> outcome;
    connection->start([&](std::exception_ptr error) { outcome = error; });
    ASSERT_TRUE(waitUntil([] { return peer().state()["connections"].size() == 1; }));
    clock.advance(14s);
    runFor(50ms);
    EXPECT_FALSE(outcome.has_value());
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(isA<HubTimeoutError>(*outcome));
}

} // namespace
