#include "CommandFixture.h"
#include "hub/HubErrors.h"
#include "hub/InternetTime.h"
#include "session/AcceptedCommands.h"

#include <algorithm>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

class CommandIntakeTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::view);
    }

    std::size_t accepts() const { return hub->callsOf("Accept").size(); }

    ApprovedFolder docs;
};

// A command offered while another is in flight must not be lost for good.
TEST_F(CommandIntakeTest, OneCommandAtATimeAndARefusedOneCanBeOfferedAgain) {
    hub = holdingHub();
    const DeviceCommand first = command(docs, "list");
    const DeviceCommand second = command(docs, "list");
    model().receive(first, hub);
    settleTasks();
    model().receive(second, hub);
    settleTasks();
    ASSERT_EQ(accepts(), 1u);

    hub->answer(0, Json(true));
    runUntilIdle();
    model().receive(second, hub);
    settleTasks();
    ASSERT_EQ(accepts(), 2u);
    EXPECT_EQ(hub->callsOf("Accept")[1]->arguments, Json::array({second.id.text()}));
}

// A command must never run twice, even when its first attempt was never acknowledged.
TEST_F(CommandIntakeTest, AnIdIsTakenOnOnceEvenAcrossARestartUntilAWeekHasPassed) {
    hub->script("Accept", Json(false));
    const DeviceCommand offered = command(docs, "list");
    runCommand(offered);
    runCommand(offered);
    EXPECT_EQ(accepts(), 1u);

    restart();
    hub = holdingHub();
    hub->script("Accept", Json(false));
    runCommand(offered);
    EXPECT_EQ(accepts(), 0u);

    clock.advance(accepted_commands::memory + 1s);
    DeviceCommand later = offered;
    later.expiresAt = formatInternetTime(clock.wallNow() + 1min);
    runCommand(later);
    EXPECT_EQ(accepts(), 1u);
}

TEST_F(CommandIntakeTest, AFullMemoryForgetsItsOldestIdAndStaysFull) {
    AcceptedCommands remembered;
    for (std::size_t i = 0; i < accepted_commands::capacity; ++i)
        remembered[Uuid::random().text()] = clock.wallNow() - 1h + std::chrono::seconds(i);
    const std::string oldest =
        std::min_element(remembered.begin(), remembered.end(), [](auto& a, auto& b) {
            return a.second < b.second;
        })->first;
    model().runtime().accepted = remembered;

    const DeviceCommand offered = command(docs, "list");
    runCommand(offered);
    // The whole map reaches the settings file a moment after the command was taken on.
    clock.advance(2s);

    restart();
    const AcceptedCommands& stored = model().runtime().accepted;
    EXPECT_EQ(stored.size(), accepted_commands::capacity);
    EXPECT_FALSE(stored.contains(oldest));
    EXPECT_TRUE(stored.contains(offered.id.text()));
}

enum class Refusal {
    expiredASecondAgo,
    expiringNow,
    unreadableExpiry,
    expiryWithFractions,
    paused,
    relaunching,
    ending,
    fromAnEndedSession,
};

class CommandRefusalTest : public CommandIntakeTest, public testing::WithParamInterface<Refusal> {
protected:
    void arrange(DeviceCommand& offered) {
        switch (GetParam()) {
        case Refusal::expiredASecondAgo:
            offered.expiresAt = formatInternetTime(clock.wallNow() - 1s);
            break;
        case Refusal::expiringNow:
            offered.expiresAt = formatInternetTime(clock.wallNow());
            break;
        case Refusal::unreadableExpiry:
            offered.expiresAt = "tomorrow";
            break;
        case Refusal::expiryWithFractions:
            offered.expiresAt.insert(offered.expiresAt.size() - 1, ".5");
            break;
        case Refusal::paused:
            model().togglePause();
            break;
        case Refusal::relaunching:
            model().runtime().relaunching = true;
            break;
        case Refusal::ending:
            model().runtime().ending = true;
            break;
        case Refusal::fromAnEndedSession:
            connectHub();
            break;
        }
    }
};

// Every refusal is silent: no acknowledgement is asked for and nothing is remembered.
TEST_P(CommandRefusalTest, IsSilentAndLeavesNoTrace) {
    DeviceCommand offered = command(docs, "list");
    const std::shared_ptr<HubDouble> offeredBy = hub;
    arrange(offered);
    runCommand(offered, offeredBy);
    EXPECT_TRUE(offeredBy->callsOf("Accept").empty());
    EXPECT_FALSE(model().runtime().current);
    EXPECT_FALSE(model().runtime().accepted.contains(offered.id.text()));
}

std::string refusalName(const testing::TestParamInfo<Refusal>& info) {
    constexpr const char* names[] = {
        "ExpiredASecondAgo", "ExpiringNow", "UnreadableExpiry",  "ExpiryWithFractions", "Paused",
        "Relaunching",       "Ending",      "FromAnEndedSession"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Intake, CommandRefusalTest,
                         testing::Values(Refusal::expiredASecondAgo, Refusal::expiringNow,
                                         Refusal::unreadableExpiry, Refusal::expiryWithFractions,
                                         Refusal::paused, Refusal::relaunching, Refusal::ending,
                                         Refusal::fromAnEndedSession),
                         refusalName);

struct Acknowledgement {
    const char* name;
    std::function<void(HubDouble&)> answer;
};

class AcknowledgementTest : public CommandIntakeTest,
                            public testing::WithParamInterface<Acknowledgement> {};

// Anything but true means the server did not give the command to this device.
TEST_P(AcknowledgementTest, AnythingButTrueDropsTheCommandWithoutAReply) {
    hub = holdingHub();
    const QString status = model().status();
    model().receive(command(docs, "list"), hub);
    settleTasks();
    GetParam().answer(*hub);
    runUntilIdle();
    EXPECT_TRUE(hub->callsOf("Complete").empty());
    EXPECT_EQ(model().status(), status);
    EXPECT_FALSE(model().busy());
    EXPECT_FALSE(model().runtime().operationCancellation);

    model().receive(command(docs, "list"), hub);
    EXPECT_TRUE(model().runtime().current); // the next one is taken on at once
}

INSTANTIATE_TEST_SUITE_P(
    Intake, AcknowledgementTest,
    testing::Values(Acknowledgement{"False", [](HubDouble& hub) { hub.answer(0, Json(false)); }},
                    Acknowledgement{"NoValue", [](HubDouble& hub) { hub.answer(0, Json()); }},
                    Acknowledgement{"NotABoolean",
                                    [](HubDouble& hub) { hub.answer(0, Json("true")); }},
                    Acknowledgement{"ServerError",
                                    [](HubDouble& hub) {
                                        hub.fail(0, hubError<HubServerError>("unknown command"));
                                    }},
                    Acknowledgement{"ConnectionLost", [](HubDouble& hub) { hub.stop(); }}),
    [](const testing::TestParamInfo<Acknowledgement>& info) { return info.param.name; });

TEST_F(CommandIntakeTest, PausingBeforeTheAcknowledgementArrivesSendsNoReply) {
    hub = holdingHub();
    model().receive(command(docs, "list"), hub);
    settleTasks();
    model().togglePause();
    hub->answer(0, Json(true));
    runUntilIdle();
    EXPECT_TRUE(hub->callsOf("Complete").empty());
    EXPECT_TRUE(hub->callsOf("Progress").empty());
    EXPECT_FALSE(model().busy());
}

TEST_F(CommandIntakeTest, OnlyACancelNamingTheCommandInFlightStopsIt) {
    hub = holdingHub();
    const DeviceCommand running = command(docs, "list");
    model().receive(running, hub);
    settleTasks();
    model().cancel(QString::fromStdString(Uuid::random().text()));
    model().cancel(QStringLiteral("not-a-uuid"));
    model().cancel(QString());
    EXPECT_FALSE(model().runtime().operationCancellation->isCancelled());

    model().cancel(QString::fromStdString(running.id.text()).toLower());
    hub->answer(0, Json(true));
    runUntilIdle();
    const FileReply reply = onlyReply();
    EXPECT_FALSE(reply.success);
    EXPECT_EQ(reply.error, "cancelled");
}

// A disconnect under way must not let an acknowledged command touch the folder.
TEST_F(CommandIntakeTest, ACommandAcknowledgedWhileEndingIsAnsweredCancelled) {
    hub = holdingHub();
    model().receive(command(docs, "list"), hub);
    settleTasks();
    model().runtime().ending = true;
    hub->answer(0, Json(true));
    runUntilIdle();
    EXPECT_EQ(onlyReply().error, "cancelled");
}

} // namespace
