#include "ModelFixture.h"
#include "hub/HubErrors.h"

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

std::exception_ptr transportError() {
    return hubError<HubTransportError>("WebSocket closed: connection refused");
}

class ConnectionLoopTest : public ModelTest {
protected:
    void TearDown() override {
        model().stopHub();
        ModelTest::TearDown();
    }

    // Lets time pass with the event loop running, as it does for a session that lasts.
    void passTime(Duration duration) {
        waitFor([duration]() -> Task<void> { co_await Clock::current().sleepFor(duration); });
    }
    // Runs until the loop has built `count` hub connections in all.
    void runUntilHubs(std::size_t count) {
        runUntil([&] { return builtHubs.size() >= count; });
    }
    HubDouble& hub(std::size_t index) { return *builtHubs.at(index).hub; }
    // The wait between building hub connection `index - 1` and `index`.
    Duration waitBefore(std::size_t index) const {
        return builtHubs.at(index).at - builtHubs.at(index - 1).at;
    }
    bool loopEnded() {
        return !model().runtime().hubTask || model().runtime().hubTask->isFinished();
    }
    // Starts and runs until the first session is online.
    void startOnline() {
        storeConnection();
        model().start();
        runUntil([&] { return model().online(); });
    }
    // The waits before hub connections `from`, `from + 1`, … lie in [base, 2 base] for these
    // bases, in order.
    void expectWaits(std::size_t from, std::vector<int> seconds, Duration sessionLength = {}) {
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            const Duration base = std::chrono::seconds(seconds[i]);
            const Duration wait = waitBefore(from + i) - sessionLength;
            EXPECT_GE(wait, base) << "wait " << from + i;
            EXPECT_LE(wait, 2 * base) << "wait " << from + i;
        }
    }
};

TEST_F(ConnectionLoopTest, WithoutAStoredConnectionTheLoopEndsAtOnce) {
    model().start();
    settleTasks();
    EXPECT_TRUE(loopEnded());
    EXPECT_TRUE(builtHubs.empty());
}

TEST_F(ConnectionLoopTest, FailedOpeningsBackOffFromOneToThirtySecondsWithFreshExtras) {
    prepareHub = [](HubDouble& hub) { hub.startError = transportError(); };
    storeConnection();
    model().start();
    runUntilHubs(9);
    expectWaits(1, {1, 2, 4, 8, 16, 30, 30, 30});
    // The extras are drawn anew: no two of the 30-second waits are alike.
    EXPECT_NE(waitBefore(6), waitBefore(7));
    EXPECT_NE(waitBefore(7), waitBefore(8));
    // Opening failures are not the model's hub's failures: nothing is recorded.
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(model().status(), Texts::status(Status::offline));
    EXPECT_TRUE(model().statusIsRoutine());
}

TEST_F(ConnectionLoopTest, TheSameSeedGivesTheSameWaits) {
    prepareHub = [](HubDouble& hub) { hub.startError = transportError(); };
    storeConnection();
    model().start();
    runUntilHubs(4);
    std::vector<Duration> first{waitBefore(1), waitBefore(2), waitBefore(3)};

    model().stopHub();
    restart();
    builtHubs.clear();
    storeConnection();
    model().start();
    runUntilHubs(4);
    EXPECT_EQ(first, (std::vector<Duration>{waitBefore(1), waitBefore(2), waitBefore(3)}));
}

TEST_F(ConnectionLoopTest, ClosedSessionsCarryTheDelayOverUntilANewStart) {
    startOnline();
    for (std::size_t session = 0; session < 4; ++session) {
        passTime(3h); // however long the session lasted
        hub(session).close();
        runUntilHubs(session + 2);
        runUntil([&] { return model().online(); });
    }
    expectWaits(1, {1, 2, 4, 8}, 3h);
    // The first break is the one remembered, and every handshake after it is answered.
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(reports(hub(1))[0]["recovery"]["source"], "socketClosed");
    EXPECT_EQ(reports(hub(1))[0]["recovery"]["attempts"], 1);

    model().start();
    runUntilHubs(6);
    runUntil([&] { return model().online() && model().runtime().hub == builtHubs[5].hub; });
    hub(5).close();
    runUntilHubs(7);
    expectWaits(6, {1});
}

TEST_F(ConnectionLoopTest, ARotationAtTheHandshakeReconnectsAtOnceAndResetsTheDelay) {
    prepareHub = [this](HubDouble& hub) {
        const std::size_t built = builtHubs.size() + 1;
        if (built <= 3 || built == 5)
            hub.startError = transportError();
        hub.script("Report", HubDouble::welcome(built == 4));
        hub.script("RotateCredential", Json("second-token"));
    };
    storeConnection();
    model().start();
    runUntilHubs(6);
    expectWaits(1, {1, 2, 4});
    // Saving the new token takes its time; no back-off wait is added to it.
    EXPECT_LT(waitBefore(4), 1s);
    EXPECT_EQ(builtHubs[4].token, "second-token");
    expectWaits(5, {1});
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
}

TEST_F(ConnectionLoopTest, ARotationAtAHeartbeatReconnectsAfterABackOffWait) {
    prepareHub = [](HubDouble& hub) {
        hub.script("Report", HubDouble::welcome(false));
        hub.script("RotateCredential", Json("second-token"));
    };
    startOnline();
    const Instant online = clock.now();
    hub(0).script("Report", HubDouble::welcome(true));
    runUntilHubs(2);
    EXPECT_EQ(builtHubs[1].token, "second-token");
    EXPECT_TRUE(hub(0).stopped());
    EXPECT_GE(builtHubs[1].at - online, 45s + 1s);
    EXPECT_LE(builtHubs[1].at - online, 45s + 3s);
    // The stored token changed, so the close is no failure.
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(reports(hub(0)).size(), 2u);
}

TEST_F(ConnectionLoopTest, AHeartbeatWithoutAnAnswerIsRecordedAndEndsTheSession) {
    prepareHub = [this](HubDouble& hub) {
        if (!builtHubs.empty())
            hub.script("Report", HubDouble::welcome(false));
    };
    storeConnection();
    model().start();
    runUntil([&] { return !builtHubs.empty() && !hub(0).calls().empty(); });
    hub(0).answer(0, HubDouble::welcome(false));
    runUntil([&] { return model().online(); });
    const Instant online = clock.now();
    runUntilHubs(2);
    runUntil([&] { return !hub(1).calls().empty(); });
    const Json recovery = reports(hub(1))[0]["recovery"];
    EXPECT_EQ(recovery["source"], "heartbeat");
    EXPECT_EQ(recovery["reason"], "timeout");
    EXPECT_GE(builtHubs[1].at - online, 45s + 5s + 1s);
    EXPECT_LE(builtHubs[1].at - online, 45s + 5s + 2s);
}

// Also a welcome of the wrong type: the handshake fails like any other.
TEST_F(ConnectionLoopTest, AFailedHandshakeIsRecordedAndCountsAttemptsUntilAnswered) {
    const struct {
        Json firstAnswer;
        const char* reason;
    } rows[] = {{nullptr, "timeout"}, {Json(42), "transport"}};
    for (const auto& row : rows) {
        builtHubs.clear();
        prepareHub = [&](HubDouble& hub) {
            const std::size_t built = builtHubs.size() + 1;
            if (built == 1 && !row.firstAnswer.is_null())
                hub.script("Report", row.firstAnswer);
            if (built == 2 || built == 3)
                hub.startError = transportError();
            if (built >= 4)
                hub.script("Report", HubDouble::welcome(false));
        };
        storeConnection();
        model().start();
        runUntil([&] { return model().online(); });
        ASSERT_EQ(builtHubs.size(), 4u) << row.reason;
        const Json recovery = reports(hub(3))[0]["recovery"];
        EXPECT_EQ(recovery["source"], "handshake");
        EXPECT_EQ(recovery["reason"], row.reason);
        EXPECT_EQ(recovery["attempts"], 3);
        EXPECT_FALSE(model().runtime().pendingRecovery.pending());
        model().stopHub();
        settleTasks();
    }
}

TEST_F(ConnectionLoopTest, UnauthorizedForgetsOnlyOnceNoPairingRuns) {
    prepareHub = [](HubDouble& hub) {
        hub.startError = std::make_exception_ptr(
            HubFailureError(HubFailure::unauthorized, "Negotiation failed: status '401'"));
    };
    storeConnection();
    model().setConnecting(true);
    model().start();
    passTime(10s);
    EXPECT_TRUE(model().runtime().connection);
    EXPECT_FALSE(loopEnded());
    EXPECT_EQ(builtHubs.size(), 1u);

    model().setConnecting(false);
    runUntil([&] { return loopEnded(); });
    EXPECT_FALSE(model().runtime().connection);
    EXPECT_TRUE(model().runtime().ending);
    EXPECT_FALSE(model().paired());
}

TEST_F(ConnectionLoopTest, UnauthorizedDuringAPairingThatSucceedsKeepsTheNewConnection) {
    prepareHub = [this](HubDouble& hub) {
        if (builtHubs.empty())
            hub.startError = hubError<HubTransportError>("Negotiation failed: status '401'");
        else
            hub.script("Report", HubDouble::welcome(false));
    };
    storeConnection();
    model().setConnecting(true);
    model().start();
    passTime(2s);
    // The pairing ends well: a new credential and a new loop.
    storeConnection(QStringLiteral("paired-token"));
    model().setConnecting(false);
    model().start();
    runUntil([&] { return model().online(); });
    passTime(1s);
    EXPECT_EQ(model().runtime().connection->token, "paired-token");
    EXPECT_FALSE(model().runtime().ending);
    EXPECT_EQ(builtHubs.size(), 2u);
}

TEST_F(ConnectionLoopTest, RevokedIsIgnoredDuringAPairingAndForgetsOtherwise) {
    startOnline();
    model().setConnecting(true);
    EXPECT_TRUE(hub(0).push("Revoked", Json::array()));
    EXPECT_TRUE(model().runtime().connection);
    model().setConnecting(false);
    model().runtime().pendingCode = QStringLiteral("code");
    EXPECT_TRUE(hub(0).push("Revoked", Json::array()));
    EXPECT_TRUE(model().runtime().connection);

    model().runtime().pendingCode.reset();
    EXPECT_TRUE(hub(0).push("Revoked", Json::array()));
    EXPECT_FALSE(model().runtime().connection);
    EXPECT_TRUE(hub(0).stopped());
    runUntil([&] { return loopEnded(); });
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(builtHubs.size(), 1u);
}

TEST_F(ConnectionLoopTest, StopHubRecordsNothingAndDoesNotReconnect) {
    startOnline();
    startCommand();
    model().stopHub();
    EXPECT_TRUE(commandCancelled());
    EXPECT_TRUE(hub(0).stopped());
    EXPECT_FALSE(model().online());
    passTime(10min);
    EXPECT_TRUE(loopEnded());
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(builtHubs.size(), 1u);
    model().runtime().commandTask->cancel();
}

TEST_F(ConnectionLoopTest, UpgradeRequiredStaysOfflineWithoutATimer) {
    startOnline();
    prepareHub = [](HubDouble& hub) {
        hub.startError =
            hubError<HubTransportError>("Server returned an error on close: upgrade_required");
    };
    hub(0).close();
    runUntil([&] { return loopEnded(); });
    EXPECT_FALSE(model().online());
    EXPECT_EQ(model().status(), Texts::status(Status::updateRequired));
    EXPECT_FALSE(model().statusIsRoutine());
    settleTasks();
    EXPECT_EQ(clock.pendingSleeps(), 0u);
    EXPECT_EQ(builtHubs.size(), 2u);
}

TEST_F(ConnectionLoopTest, ACloseWhileOnlineIsRecordedAndCancelsTheCommand) {
    startOnline();
    startCommand();
    hub(0).close();
    runUntil([&] { return !model().online(); });
    settleTasks();
    EXPECT_TRUE(commandCancelled());
    ASSERT_TRUE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(model().runtime().pendingRecovery.pending()->source, "socketClosed");
    EXPECT_EQ(model().runtime().pendingRecovery.pending()->reason, "transport");
    model().runtime().commandTask->cancel();
}

TEST_F(ConnectionLoopTest, QueuedCommandsFollowTheFlushedRepliesAndOnlyWhileOnline) {
    const DeviceCommand queued{.id = Uuid::random(),
                               .threadId = Uuid::random(),
                               .folderId = Uuid::random(),
                               .operation = "list",
                               .path = ".",
                               .expiresAt = "2099-01-01T00:00:00Z"};
    for (const bool deliveryFails : {false, true}) {
        builtHubs.clear();
        prepareHub = [&](HubDouble& hub) {
            hub.script("Report", HubDouble::welcome(false, Json::array({toJson(queued)})));
            hub.script("Accept", false); // left alone: only the hand-over counts here
        };
        model().runtime().pendingReplies.push(FileReply{.id = Uuid::random()});
        storeConnection();
        model().start();
        runUntil([&] { return !builtHubs.empty() && !hub(0).callsOf("Complete").empty(); });
        const std::size_t complete = hub(0).calls().size() - 1;
        if (deliveryFails)
            hub(0).fail(complete, transportError());
        else
            hub(0).answer(complete, Json(true));
        runUntil([&] { return !hub(0).callsOf("Accept").empty() || !model().online(); });
        settleTasks();
        if (deliveryFails) {
            EXPECT_TRUE(hub(0).callsOf("Accept").empty());
        } else {
            ASSERT_EQ(hub(0).calls().size(), complete + 2);
            EXPECT_EQ(hub(0).calls()[complete + 1].method, "Accept");
        }
        model().stopHub();
        settleTasks();
    }
}

// A server sending the wrong types reaches no handler and leaves the session as it was.
TEST_F(ConnectionLoopTest, ServerCallsWithTheWrongArgumentsAreDropped) {
    startOnline();
    const struct {
        const char* method;
        Json arguments;
    } rows[] = {
        {"Command", Json::array({42})},      {"Command", Json::array({Json::object()})},
        {"Command", Json::array()},          {"Cancel", Json::array({7})},
        {"Cancel", Json::array({"a", "b"})}, {"Revoked", Json::array({true})},
        {"Unknown", Json::array()},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(hub(0).push(row.method, row.arguments)) << row.method << row.arguments;
    settleTasks();
    EXPECT_TRUE(model().online());
    EXPECT_TRUE(model().runtime().connection);
}

} // namespace
