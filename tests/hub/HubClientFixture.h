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

// A hub peer shared by the suite, reset before each test, and helpers that drive a connection to
// it on the event loop.
class HubClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = new HubPeer(); }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }
    void SetUp() override { peer().reset(); }
    // Lets cancelled tasks and released sockets finish, so nothing of this test outlives it.
    void TearDown() override;

    static HubPeer& peer() { return *peer_; }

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

private:
    static HubPeer* peer_;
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
