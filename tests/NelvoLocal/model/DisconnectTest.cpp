#include "ModelFixture.h"

#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

const Connection stored{.baseURL = QUrl(QStringLiteral("https://api.nelvo.com/api/v1")),
                        .token = QStringLiteral("device-token")};

class DisconnectTest : public ModelTest {
protected:
    void SetUp() override {
        storedConnection = stored;
        model().startUp();
        runUntil([this] { return !model().loading(); });
        model().setLaunchAtLogin(true);
    }
    void settle() {
        clock.settle();
        settleTasks();
    }
    void expectStillPairedButPaused() {
        EXPECT_TRUE(model().paired());
        EXPECT_TRUE(model().paused());
        EXPECT_EQ(model().status(), "Access paused. To disconnect, try again when online or "
                                    "remove this computer in nelvo.");
        EXPECT_FALSE(model().statusIsRoutine());
        EXPECT_FALSE(model().runtime().ending);
        EXPECT_EQ(storedConnection, stored);
        EXPECT_EQ(quits, 0);
    }
};

TEST_F(DisconnectTest, AConfirmedUnpairForgetsEverythingAndQuits) {
    const auto hub = connectHub();
    hub->script("Unpair", Json());
    startCommand();
    run(model().disconnect());
    runUntil([this] { return quits > 0; });
    EXPECT_TRUE(commandCancelled());
    ASSERT_EQ(hub->callsOf("Unpair").size(), 1u);
    EXPECT_FALSE(model().paired());
    EXPECT_FALSE(model().runtime().connection.has_value());
    EXPECT_FALSE(storedConnection.has_value());
    EXPECT_FALSE(QFile::exists(autostartPath()));
    EXPECT_EQ(quits, 1);
}

TEST_F(DisconnectTest, OfflineItPausesAndStaysPaired) {
    run(model().disconnect());
    expectStillPairedButPaused();
}

TEST_F(DisconnectTest, AnUnansweredUnpairEndsTheSessionAndPauses) {
    const auto hub = connectHub();
    std::vector<HubFailure> ended;
    model().runtime().reportFailure = [&ended](HubFailure failure) { ended.push_back(failure); };
    run(model().disconnect()); // the double never answers: the 5 s limit decides
    expectStillPairedButPaused();
    EXPECT_EQ(ended, std::vector<HubFailure>{HubFailure::transport});
}

TEST_F(DisconnectTest, ASecondPressWhileTheFirstRunsDoesNothing) {
    const auto hub = connectHub();
    const TaskHandle<void> first = spawn(model().disconnect());
    settle();
    run(model().disconnect());
    EXPECT_EQ(hub->callsOf("Unpair").size(), 1u);
    hub->answer(0, Json());
    waitFor(first);
    runUntil([this] { return quits > 0; });
    EXPECT_EQ(quits, 1);
}

} // namespace
