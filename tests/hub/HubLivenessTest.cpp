#include "HubClientFixture.h"

using namespace nelvo;
using namespace nelvo::test;
using namespace std::chrono_literals;

namespace {

// Short intervals stand in for 15 s and 30 s; the behaviour does not depend on their size.
HubConnectionOptions quick(HubConnectionOptions options) {
    options.keepAliveInterval = 60ms;
    options.serverTimeout = 400ms;
    return options;
}

TEST_F(HubClientTest, PingsBothWaysKeepAQuietConnectionOpen) {
    peer().configure({{"keepAliveMs", 80}});
    auto connection = connected(quick(options()));
    runFor(1000ms);
    EXPECT_EQ(connection->state(), HubConnection::State::connected);
    EXPECT_EQ(closedCount_, 0);
    EXPECT_GE(peer().state()["connections"][0]["pingsReceived"].get<int>(), 5);
}

TEST_F(HubClientTest, ASilentServerIsDetectedAfterTheServerTimeout) {
    peer().configure({{"keepAliveMs", 80}});
    auto connection = connected(quick(options()));
    peer().control({{"op", "silence"}});
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(isA<HubTimeoutError>(closedError_)) << textOf(closedError_);
    EXPECT_NE(textOf(closedError_).find("Server timeout elapsed"), std::string::npos);
}

// The server host vanished: the TCP connection stays up but nothing is read or written any more.
TEST_F(HubClientTest, AHalfOpenConnectionIsDetectedAndFailsWaitingCalls) {
    peer().configure({{"keepAliveMs", 80}});
    peer().script("Report", Json::array({{{"result", true}, {"delayMs", 5000}}}));
    auto connection = connected(quick(options()));
    peer().control({{"op", "freeze"}});
    const auto pending = invokeLater(*connection, "Report");
    ASSERT_TRUE(waitClosed());
    EXPECT_TRUE(isA<HubTimeoutError>(closedError_));
    ASSERT_TRUE(waitUntil([&] { return pending->has_value(); }));
    EXPECT_TRUE(isA<HubTransportError>((*pending)->error));
}

} // namespace
