#include "HubClientFixture.h"

#include "hub/HubEndpoint.h"
#include "hub/HubFailure.h"

#include <QCoreApplication>

namespace nelvo::test {

namespace {

HubPeer* sharedPeer = nullptr;

// Starts the hub peer before the binary's first test and stops it after the last: ctest runs the
// binary as one test, so one peer serves the whole suite.
class HubPeerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        sharedPeer = new HubPeer();
        // Without a peer every test would only wait out its time limits.
        if (testing::Test::HasFailure())
            GTEST_FAIL() << "no hub peer, so no hub client test can run";
    }
    void TearDown() override {
        delete sharedPeer;
        sharedPeer = nullptr;
    }
};

[[maybe_unused]] testing::Environment* const hubPeerEnvironment =
    testing::AddGlobalTestEnvironment(new HubPeerEnvironment());

} // namespace

HubPeer& HubClientTest::peer() {
    return *sharedPeer;
}

void HubClientTest::TearDown() {
    runFor(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

HubConnectionOptions HubClientTest::options(const char* token) {
    return HubConnectionOptions{
        .url = peer().hubUrl(),
        .headers = {{hub_endpoint::deviceTokenHeader, QByteArray(token)}},
    };
}

std::shared_ptr<HubConnection> HubClientTest::build(HubConnectionOptions options) {
    auto connection = HubConnection::build(std::move(options));
    connection->onClosed([this](std::exception_ptr error) {
        ++closedCount_;
        closedError_ = error;
    });
    return connection;
}

std::shared_ptr<HubConnection> HubClientTest::connected(HubConnectionOptions options) {
    auto connection = build(std::move(options));
    const auto error = start(*connection);
    EXPECT_FALSE(error) << textOf(error);
    return connection;
}

std::exception_ptr HubClientTest::start(HubConnection& connection) {
    std::optional<std::exception_ptr> outcome;
    connection.start([&outcome](std::exception_ptr error) { outcome = error; });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); })) << "start never ended";
    return outcome.value_or(nullptr);
}

CallOutcome HubClientTest::invoke(HubConnection& connection, const std::string& method,
                                  Json arguments) {
    const auto slot = invokeLater(connection, method, std::move(arguments));
    EXPECT_TRUE(waitUntil([&] { return slot->has_value(); })) << method << " never ended";
    return slot->value_or(CallOutcome{});
}

std::shared_ptr<std::optional<CallOutcome>>
HubClientTest::invokeLater(HubConnection& connection, const std::string& method, Json arguments) {
    auto slot = std::make_shared<std::optional<CallOutcome>>();
    connection.invoke(method, std::move(arguments),
                      [slot](std::exception_ptr error, const Json& result) {
                          *slot = CallOutcome{error, result};
                      });
    return slot;
}

std::string textOf(std::exception_ptr error) {
    if (!error)
        return "(no error)";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace nelvo::test
