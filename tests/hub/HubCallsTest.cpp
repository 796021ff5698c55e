#include "hub/HubCalls.h"

#include "HubClientFixture.h"
#include "async/TaskHandle.h"
#include "async/WaitFor.h"
#include "hub/DeviceCommand.h"
#include "hub/HubHandlers.h"

using namespace nelvo;
using namespace nelvo::test;
using namespace std::chrono_literals;

namespace {

const Json welcome{{"rotateCredential", false}, {"queued", Json::array()}};

TEST_F(HubClientTest, TasksStartAndInvokeWithTypedResults) {
    peer().script("Report", Json::array({{{"result", welcome}}}));
    peer().script("Accept", Json::array({{{"result", nullptr}}}));
    auto hub = build(options());
    const DeviceWelcome answer = waitFor([hub]() -> Task<DeviceWelcome> {
        co_await hub_calls::start(hub);
        Json report = Json::array({{{"protocolVersion", 2}}});
        co_return co_await hub_calls::invoke(hub, "Report", std::move(report),
                                             deviceWelcomeFromJson);
    });
    EXPECT_EQ(answer, DeviceWelcome{});
    const Json accepted = waitFor([hub]() -> Task<Json> {
        Json id = Json::array({"A"});
        co_return co_await hub_calls::invoke(hub, "Accept", std::move(id));
    });
    EXPECT_TRUE(accepted.is_null());
}

// A welcome the device cannot read fails the "Report" call; the connection itself is fine.
TEST_F(HubClientTest, AResultThatDoesNotDecodeFailsTheCall) {
    peer().script("Report", Json::array({{{"result", {{"rotateCredential", false}}}}}));
    peer().script("Progress", Json::array({{{"result", "yes"}}, {{"result", true}}}));
    auto hub = connected();
    auto report = [hub]() -> Task<DeviceWelcome> {
        co_return co_await hub_calls::invoke(hub, "Report", Json::array(), deviceWelcomeFromJson);
    };
    EXPECT_THROW(waitFor(report), HubResultError);
    auto progress = [hub]() -> Task<bool> {
        co_return co_await hub_calls::invoke(hub, "Progress", Json::array(), hub_handlers::boolean);
    };
    EXPECT_THROW(waitFor(progress), HubResultError);
    EXPECT_TRUE(waitFor(progress));
    EXPECT_EQ(closedCount_, 0);
}

TEST_F(HubClientTest, AnErrorCompletionIsAServerError) {
    peer().script("Complete", Json::array({{{"hubException", "bad reply"}}}));
    auto hub = connected();
    auto complete = [hub]() -> Task<bool> {
        co_return co_await hub_calls::invoke(hub, "Complete", Json::array(), hub_handlers::boolean);
    };
    EXPECT_THROW(waitFor(complete), HubServerError);
}

TEST_F(HubClientTest, CancellingTheCallerEndsTheWaitAndKeepsTheConnection) {
    peer().script("Report", Json::array({{{"noReply", true}}}));
    peer().script("Progress", Json::array({{{"result", true}}}));
    auto hub = connected();
    auto task = spawn([hub]() -> Task<Json> {
        co_return co_await hub_calls::invoke(hub, "Report", Json::array());
    });
    ASSERT_TRUE(waitUntil([] { return peer().state()["invocations"].size() == 1; }));
    task.cancel();
    EXPECT_THROW(waitFor(task), TaskCancelled);
    EXPECT_EQ(invoke(*hub, "Progress").result, true);
}

} // namespace
