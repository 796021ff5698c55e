#include "ModelFixture.h"

#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

const Connection stored = pairedConnection();

class DisconnectTest : public ModelTest {
protected:
    // Paired, with the login item on, and (unless `online` is false) a session online.
    void startPaired(bool online = true) {
        if (!online)
            prepareHub = [](HubDouble& hub) {
                hub.startError = std::make_exception_ptr(std::runtime_error("no network"));
            };
        storedConnection = stored;
        model().startUp();
        runUntil([this] { return !model().loading(); });
        model().setLaunchAtLogin(true);
        if (online)
            runUntil([this] { return model().online(); });
    }
    void TearDown() override {
        model().stopHub();
        ModelTest::TearDown();
    }
    HubDouble& session() { return *builtHubs.front().hub; }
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
    startPaired();
    session().script("Unpair", Json());
    startCommand();
    run(model().disconnect());
    runUntil([this] { return quits > 0; });
    EXPECT_TRUE(commandCancelled());
    ASSERT_EQ(session().callsOf("Unpair").size(), 1u);
    EXPECT_TRUE(session().stopped());
    EXPECT_FALSE(model().paired());
    EXPECT_FALSE(model().runtime().connection.has_value());
    EXPECT_FALSE(storedConnection.has_value());
    EXPECT_FALSE(QFile::exists(autostartPath()));
    EXPECT_EQ(quits, 1);
}

TEST_F(DisconnectTest, OfflineItPausesAndStaysPaired) {
    startPaired(false);
    run(model().disconnect());
    expectStillPairedButPaused();
}

TEST_F(DisconnectTest, AnUnansweredUnpairEndsTheSessionAndPauses) {
    startPaired();
    run(model().disconnect()); // the double never answers: the 5 s limit decides
    expectStillPairedButPaused();
    // That session ended; the loop connects again, paused.
    runUntil([this] { return builtHubs.size() == 2 && model().online(); });
    EXPECT_TRUE(session().stopped());
    EXPECT_EQ(model().status(), Texts::status(Status::paused));
}

TEST_F(DisconnectTest, ASecondPressWhileTheFirstRunsDoesNothing) {
    startPaired();
    const TaskHandle<void> first = spawn(model().disconnect());
    settle();
    run(model().disconnect());
    const std::vector<const HubDouble::Call*> unpairs = session().callsOf("Unpair");
    ASSERT_EQ(unpairs.size(), 1u);
    session().answer(std::size_t(unpairs.front() - session().calls().data()), Json());
    waitFor(first);
    runUntil([this] { return quits > 0; });
    EXPECT_EQ(quits, 1);
}

} // namespace
