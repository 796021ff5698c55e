#include "ModelFixture.h"
#include "hub/HubErrors.h"
#include "hub/InternetTime.h"
#include "platform/ComputerName.h"

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

using ReportsTest = ModelTest;

TEST_F(ReportsTest, AReportSaysWhatThisComputerOffers) {
    computerName = QString(150, QChar(0x00E9));
    approve({folder(QStringLiteral("Full"), true, true),
             // Stored by hand or by an older build: commands without writes is view only.
             folder(QStringLiteral("Odd"), false, true)});
    model().setCommandsAvailable(true);
    auto hub = connectHub();
    hub->script("Report", HubDouble::welcome(false));
    model().togglePause();
    settleTasks();

    const Json sent = reports(*hub).back();
    EXPECT_EQ(sent["protocolVersion"], 2);
    EXPECT_EQ(QString::fromStdString(sent["name"].get<std::string>()), QString(100, QChar(0x00E9)));
    EXPECT_EQ(sent["paused"], true);
    EXPECT_FALSE(sent.contains("recovery"));
    ASSERT_EQ(sent["folders"].size(), 2u);
    EXPECT_EQ(sent["folders"][0]["commandsAllowed"], true);
    EXPECT_EQ(sent["folders"][1]["writable"], false);
    EXPECT_EQ(sent["folders"][1]["commandsAllowed"], false);
    EXPECT_EQ(accessOf(model().folders()[1]), FolderAccess::view);

    computerName.clear();
    model().setCommandsAvailable(false);
    const DeviceWelcome welcome = run(model().report(hub, std::nullopt));
    EXPECT_FALSE(welcome.rotateCredential);
    EXPECT_EQ(reports(*hub).back()["name"], "Mac");
    EXPECT_EQ(reports(*hub).back()["folders"][0]["commandsAllowed"], false);
}

TEST_F(ReportsTest, WithoutAHubChangesAreOnlyStored) {
    approve({folder(QStringLiteral("Offline"), false, false)});
    model().togglePause();
    settleTasks();
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(clock.pendingSleeps(), 0u);
}

struct FailureCase {
    const char* name;
    // Scripts the hub's side of the change report; nothing scripted means no answer.
    std::function<void(HubDouble&)> hubSide;
    const char* reason;
};

class ChangeReportFailureTest : public ModelTest,
                                public testing::WithParamInterface<FailureCase> {};

// A failed change report ends the session and leaves one record and one log line.
TEST_P(ChangeReportFailureTest, IsRecordedWithItsReason) {
    const ConnectionLogCapture log;
    auto hub = connectHub();
    std::optional<HubFailure> ended;
    Instant endedAt;
    model().runtime().reportFailure = [&](HubFailure failure) {
        ended = failure;
        endedAt = clock.now();
    };
    GetParam().hubSide(*hub);
    const Instant changed = clock.now();
    model().togglePause();
    runUntil([&] { return ended.has_value(); });

    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, HubFailure::transport);
    EXPECT_FALSE(model().online());
    const auto& record = model().runtime().pendingRecovery.pending();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, "folderChange");
    EXPECT_EQ(record->reason, GetParam().reason);
    EXPECT_EQ(record->attempts, 0);
    EXPECT_EQ(record->appVersion, std::optional<std::string>(NELVO_TEST_VERSION));
    EXPECT_EQ(formatInternetTime(record->failedAt).size(), 20u);
    if (std::string_view(GetParam().reason) == "timeout") {
        EXPECT_EQ(endedAt - changed, 5s);
    }
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Device connection failed during "
                                                      "folderChange: ") +
                                       QString::fromLatin1(GetParam().reason)});
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ChangeReportFailureTest,
    testing::Values(
        FailureCase{"NoAnswerInFiveSeconds", [](HubDouble&) {}, "timeout"},
        FailureCase{"AnswerOfTheWrongType",
                    [](HubDouble& hub) { hub.script("Report", Json("welcome")); }, "transport"},
        FailureCase{"WelcomeWithABadQueuedCommand",
                    [](HubDouble& hub) {
                        hub.script("Report", HubDouble::welcome(false, Json::array({7})));
                    },
                    "transport"},
        FailureCase{"ClosedConnection", [](HubDouble& hub) { hub.stop(); }, "transport"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportsTest, AnErrorAnswerIsClassified) {
    auto hub = connectHub();
    model().togglePause();
    settleTasks();
    hub->fail(0, hubError<HubServerError>("HubException: upgrade_required"));
    runUntil([&] { return model().runtime().pendingRecovery.pending().has_value(); });
    ASSERT_TRUE(model().runtime().pendingRecovery.pending());
    EXPECT_EQ(model().runtime().pendingRecovery.pending()->reason, "upgradeRequired");
}

TEST_F(ReportsTest, ALateFailureOfAnOldSessionRecordsNothing) {
    const ConnectionLogCapture log;
    auto old = connectHub();
    model().togglePause();
    settleTasks();
    auto current = connectHub();
    bool ended = false;
    model().runtime().reportFailure = [&](HubFailure) { ended = true; };
    old->fail(0, hubError<HubTransportError>("closed"));
    runUntil([&] { return old->delivered() == 1; });
    settleTasks();
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(model().online());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ReportsTest, OnlyTheFirstFailureIsKeptAndAttemptsGrowUntilAcknowledged) {
    const ConnectionLogCapture log;
    model().recordReportFailure(std::make_exception_ptr(TimedOut()), "handshake");
    const ReportRecovery first = *model().runtime().pendingRecovery.pending();
    clock.advance(30s);
    model().recordReportFailure(hubError<HubTransportError>("refused"), "socketClosed");
    EXPECT_EQ(model().runtime().pendingRecovery.pending(), first);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines().back(), "Device connection failed during socketClosed: transport");

    for (int attempt = 0; attempt < 3; ++attempt)
        model().runtime().pendingRecovery.countAttempt();
    EXPECT_EQ(model().runtime().pendingRecovery.pending()->attempts, 3);

    ReportRecovery other = first;
    other.id = Uuid::random();
    model().runtime().pendingRecovery.acknowledge(other);
    EXPECT_TRUE(model().runtime().pendingRecovery.pending()) << "an answer to another record";
    model().runtime().pendingRecovery.acknowledge(first);
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
    restart();
    EXPECT_FALSE(model().runtime().pendingRecovery.pending());
}

TEST_F(ReportsTest, AHandshakeReportCarriesTheRecord) {
    model().recordReportFailure(std::make_exception_ptr(TimedOut()), "handshake");
    model().runtime().pendingRecovery.countAttempt();
    auto hub = connectHub(false);
    hub->script("Report", HubDouble::welcome(false));
    run(model().report(hub, model().runtime().pendingRecovery.pending()));
    const Json recovery = reports(*hub).back()["recovery"];
    EXPECT_EQ(recovery["source"], "handshake");
    EXPECT_EQ(recovery["reason"], "timeout");
    EXPECT_EQ(recovery["attempts"], 1);
}

// The model keeps serving the hub while the user thinks about a question.
TEST_F(ReportsTest, ReportsGoOutWhileAQuestionIsOpen) {
    approve({folder(QStringLiteral("Docs"), true, false)});
    model().setCommandsAvailable(true);
    auto hub = connectHub();
    hub->script("Report", HubDouble::welcome(false));
    prompts.held.emplace();
    auto asking = spawn(model().setAccess(model().folders()[0].id, FolderAccess::full));
    settleTasks();
    model().togglePause();
    settleTasks();
    EXPECT_EQ(hub->callsOf("Report").size(), 1u);
    EXPECT_TRUE(hub->callsOf("Report")[0]->ended);
    prompts.held->succeed(false);
    waitFor(asking);
}

TEST(ComputerNameTest, PrettyHostnameIsReadFromMachineInfo) {
    const std::vector<std::pair<QByteArray, QString>> cases{
        {"PRETTY_HOSTNAME=Lab\n", "Lab"},
        {"# comment\nCHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's Laptop\"\n", "Anna's Laptop"},
        {"PRETTY_HOSTNAME='Büro PC'\n", "Büro PC"},
        {"PRETTY_HOSTNAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
        {"CHASSIS=desktop\n", ""},
        {"PRETTY_HOSTNAME=\n", ""},
    };
    for (const auto& [file, name] : cases)
        EXPECT_EQ(prettyHostname(file), name) << file.toStdString();
}

} // namespace
