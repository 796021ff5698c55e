#pragma once

#include "HubPeer.h"
#include "hub/HubConnection.h"
#include "hub/HubErrors.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace nelvo::test {

// What one invocation ended with.
struct CallOutcome {
    std::exception_ptr error;
    Json result;
};

// The hub peer shared by every test of the binary, reset before each test, and helpers that drive
// a connection to it on the event loop.
class HubClientTest : public testing::Test {
protected:
    void SetUp() override { peer().reset(); }
    // Lets cancelled tasks and released sockets finish, so nothing of this test outlives it.
    void TearDown() override;

    // Started once for the binary, before its first test.
    static HubPeer& peer();

    // Options for the peer with the right token; `closedCount`/`closedError` follow the closes.
    HubConnectionOptions options(const char* token = HubPeer::token);
    std::shared_ptr<HubConnection> build(HubConnectionOptions options);
    std::shared_ptr<HubConnection> connected(HubConnectionOptions options);
    std::shared_ptr<HubConnection> connected() { return connected(options()); }

    // The start's error, null when it succeeded.
    std::exception_ptr start(HubConnection& connection);
    CallOutcome invoke(HubConnection& connection, const std::string& method,
                       Json arguments = Json::array());
    // Starts an invocation and leaves it waiting; the outcome lands in the returned slot.
    std::shared_ptr<std::optional<CallOutcome>> invokeLater(HubConnection& connection,
                                                            const std::string& method,
                                                            Json arguments = Json::array());
    bool waitClosed() {
        return waitUntil([this] { return closedCount_ > 0; });
    }

    int closedCount_ = 0;
    std::exception_ptr closedError_;
};

// The text of an error, and checks of its kind.
std::string textOf(std::exception_ptr error);
template <typename Error> bool isA(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace nelvo::test
