#include "ModelFixture.h"

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

class RotationTest : public ModelTest {
protected:
    void SetUp() override {
        model().runtime().connection = paired;
        hub = connectHub();
        hub->script("Report", HubDouble::welcome(true));
    }

    bool handle(bool requested) { return run(model().handleRotation(requested, hub)); }

    const Connection paired{.baseURL = QUrl(QStringLiteral("https://api.nelvo.com/")),
                            .token = QStringLiteral("old-token")};
    std::shared_ptr<HubDouble> hub;
};

TEST_F(RotationTest, ANewTokenIsSavedAndTheSessionStopped) {
    hub->script("RotateCredential", Json("new-token"));
    EXPECT_TRUE(handle(true));
    ASSERT_EQ(savedConnections.size(), 1u);
    EXPECT_EQ(savedConnections[0].token, "new-token");
    EXPECT_EQ(savedConnections[0].baseURL, paired.baseURL);
    EXPECT_EQ(model().runtime().connection, savedConnections[0]);
    EXPECT_TRUE(hub->stopped());
    EXPECT_FALSE(model().runtime().hub);
    EXPECT_FALSE(model().runtime().credentialRotation->pending());
    EXPECT_TRUE(hub->callsOf("RotateCredential")[0]->arguments.empty());
}

TEST_F(RotationTest, ARequestDuringACommandWaitsForItsEndThenRunsOnce) {
    hub->script("RotateCredential", Json("new-token"));
    startCommand();
    EXPECT_FALSE(handle(true));
    EXPECT_TRUE(hub->callsOf("RotateCredential").empty());
    EXPECT_TRUE(model().runtime().credentialRotation->pending());

    model().runtime().current.reset(); // the command ended
    EXPECT_TRUE(handle(false));
    EXPECT_FALSE(handle(false));
    EXPECT_EQ(hub->callsOf("RotateCredential").size(), 1u);
    model().runtime().commandTask->cancel();
}

TEST_F(RotationTest, TwoWelcomesAskingMakeOneCall) {
    model().togglePause(); // a change report, answered with a rotation request
    auto second = spawn(model().handleRotation(true, hub));
    settleTasks();
    ASSERT_EQ(hub->callsOf("RotateCredential").size(), 1u);
    hub->answer(hub->calls().size() - 1, Json("new-token"));
    waitFor(second);
    settleTasks();
    EXPECT_EQ(hub->callsOf("RotateCredential").size(), 1u);
    EXPECT_FALSE(model().runtime().credentialRotation->pending());
    EXPECT_EQ(savedConnections.size(), 1u);
}

// Without an answer the old token must stay: it is still the only one the server knows.
TEST_F(RotationTest, ATimeoutKeepsTheOldTokenAndTheRequest) {
    const Instant asked = clock.now();
    EXPECT_FALSE(handle(true));
    EXPECT_EQ(clock.now() - asked, 5s);
    EXPECT_EQ(model().runtime().connection, paired);
    EXPECT_TRUE(savedConnections.empty());
    EXPECT_TRUE(model().runtime().credentialRotation->pending());
    const auto& record = model().runtime().pendingRecovery.pending();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, "rotation");
    EXPECT_EQ(record->reason, "timeout");
    EXPECT_FALSE(model().online());
}

struct LateCase {
    const char* name;
    std::function<void(CompanionModel&)> meanwhile;
};

class LateAnswerTest : public RotationTest, public testing::WithParamInterface<LateCase> {};

// An answer meant for a connection that is no longer in use is dropped, never saved.
TEST_P(LateAnswerTest, IsDiscarded) {
    auto rotating = spawn(model().handleRotation(true, hub));
    settleTasks();
    GetParam().meanwhile(model());
    hub->answer(hub->calls().size() - 1, Json("late-token"));
    EXPECT_FALSE(waitFor(rotating));
    EXPECT_TRUE(savedConnections.empty());
    EXPECT_FALSE(hub->stopped());
    EXPECT_NE(model().runtime().connection, std::optional<Connection>(paired));
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, LateAnswerTest,
    testing::Values(LateCase{"UserPairedAgain",
                             [](CompanionModel& m) {
                                 m.runtime().connection->token = QStringLiteral("re-paired");
                             }},
                    LateCase{"ConnectionForgotten",
                             [](CompanionModel& m) { m.runtime().connection.reset(); }},
                    LateCase{"SessionReplaced",
                             [](CompanionModel& m) {
                                 m.runtime().hub = std::make_shared<HubDouble>();
                                 m.runtime().connection->token = QStringLiteral("re-paired");
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RotationTest, AFailedSaveKeepsTheRequestPending) {
    hub->script("RotateCredential", Json("new-token"));
    saveFails = true;
    EXPECT_FALSE(handle(true));
    EXPECT_EQ(model().runtime().connection, paired);
    EXPECT_TRUE(model().runtime().credentialRotation->pending());
    EXPECT_FALSE(hub->stopped());
    EXPECT_FALSE(model().runtime().pendingRecovery.pending()) << "a failed save is not recorded";

    saveFails = false;
    EXPECT_TRUE(handle(false));
    EXPECT_EQ(model().runtime().connection->token, "new-token");
}

TEST_F(RotationTest, AnUnusableTokenIsAFailedRotation) {
    for (const Json& answer : {Json(""), Json(42), Json()}) {
        hub->script("RotateCredential", answer);
        EXPECT_FALSE(handle(true)) << answer.dump();
        EXPECT_EQ(model().runtime().connection, paired);
        EXPECT_EQ(model().runtime().pendingRecovery.pending()->reason, "transport");
        model().runtime().pendingRecovery.acknowledge(model().runtime().pendingRecovery.pending());
    }
}

TEST_F(RotationTest, NothingIsRememberedForAnotherSessionOrWithoutAConnection) {
    EXPECT_FALSE(run(model().handleRotation(true, std::make_shared<HubDouble>())));
    model().runtime().connection.reset();
    EXPECT_FALSE(handle(true));
    EXPECT_FALSE(model().runtime().credentialRotation->pending());
}

TEST_F(RotationTest, AReplacedGateForgetsThePendingRequest) {
    startCommand();
    handle(true);
    model().runtime().credentialRotation = std::make_shared<CredentialRotation>(); // hub stopped
    model().runtime().current.reset();
    EXPECT_FALSE(handle(false));
    EXPECT_TRUE(hub->callsOf("RotateCredential").empty());
    model().runtime().commandTask->cancel();
}

} // namespace
