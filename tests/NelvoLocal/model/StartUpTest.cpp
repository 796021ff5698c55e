#include "ModelFixture.h"

#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

const Connection stored = pairedConnection();

class StartUpTest : public ModelTest {
protected:
    bool loopRunning() { return model().runtime().hubTask.has_value(); }
};

TEST_F(StartUpTest, AFirstLaunchEndsNotConnectedWithOneWindowRequest) {
    model().startUp();
    EXPECT_EQ(model().status(), "Checking the saved connection…");
    EXPECT_TRUE(model().statusIsRoutine());
    runUntil([this] { return !model().loading(); });
    settle();
    EXPECT_EQ(model().status(),
              "Not connected. Choose Connect this computer in the nelvo desktop app.");
    EXPECT_FALSE(model().statusIsRoutine());
    EXPECT_EQ(model().windowRequests(), 1);
    EXPECT_TRUE(model().commandsAvailable());
    EXPECT_EQ(model().commandStatus(), "");
    EXPECT_FALSE(loopRunning());
}

// Full access must never be offered, nor the hub started, before the safety check has ended.
TEST_F(StartUpTest, TheLoopStartsOnlyAfterTheSafetyCheckEvenAFailedOne) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing check" : "passing check");
        restart();
        selfTestDone = false;
        selfTestFailure =
            fails ? std::optional<std::string>("Folder escape was allowed.") : std::nullopt;
        storedConnection = stored;
        model().startUp();
        clock.setAutoAdvance(false);
        clock.advance(59s);
        settle();
        EXPECT_FALSE(loopRunning());
        EXPECT_TRUE(model().loading());
        clock.setAutoAdvance(true);
        runUntil([this] { return !model().loading(); });
        settle();
        EXPECT_TRUE(selfTestDone);
        EXPECT_TRUE(loopRunning());
        EXPECT_EQ(model().status(), "Reconnecting…");
        EXPECT_TRUE(model().statusIsRoutine());
        EXPECT_EQ(model().windowRequests(), 0);
        EXPECT_EQ(model().commandsAvailable(), !fails);
        if (fails) {
            EXPECT_EQ(model().commandStatus(),
                      "Full access is off because the safety check failed: Folder escape was "
                      "allowed. View and edit still work.");
        }
    }
}

TEST_F(StartUpTest, ClosingTheWindowQuitsOnlyAnUnpairedIdleCompanion) {
    model().startUp();
    model().windowClosed(); // still loading
    EXPECT_EQ(quits, 0);
    runUntil([this] { return !model().loading(); });
    model().setConnecting(true);
    model().windowClosed();
    EXPECT_EQ(quits, 0);
    model().setConnecting(false);
    model().windowClosed();
    EXPECT_EQ(quits, 1);

    restart();
    quits = 0;
    storedConnection = stored;
    model().startUp();
    runUntil([this] { return !model().loading(); });
    model().windowClosed();
    EXPECT_EQ(quits, 0);
}

TEST_F(StartUpTest, TheLoginSwitchFollowsTheAutostartEntry) {
    EXPECT_FALSE(model().launchAtLogin());
    model().setLaunchAtLogin(true);
    EXPECT_TRUE(model().launchAtLogin());
    QFile entry(autostartPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("Exec=\"/usr/bin/nelvo-local\"\n")) << text.constData();
    EXPECT_EQ(entry.permissions() &
                  (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
    entry.close();

    // A desktop that hides the entry has switched it off.
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    restart();
    EXPECT_FALSE(model().launchAtLogin());

    model().setLaunchAtLogin(false);
    EXPECT_FALSE(QFile::exists(autostartPath()));
    EXPECT_FALSE(model().launchAtLogin());
}

TEST_F(StartUpTest, ALoginItemThatCannotBeWrittenShowsTheTextAndKeepsTheSwitch) {
    // A file where the autostart directory should be.
    QFile blocker(scratch.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    model().setLaunchAtLogin(true);
    EXPECT_FALSE(model().launchAtLogin());
    EXPECT_EQ(model().status(), Texts::status(Status::loginSettingsFailed));
    EXPECT_FALSE(model().statusIsRoutine());
}

TEST_F(StartUpTest, ANewBuildWaitsUntilTheReplyIsDelivered) {
    storedConnection = stored;
    model().startUp();
    runUntil([this] { return !model().loading(); });
    model().setBusy(true);
    model().runtime().current = Uuid::random();
    installedBuild = QStringLiteral("101");

    clock.setAutoAdvance(false);
    clock.advance(61s);
    settle();
    EXPECT_EQ(relaunches, 0);
    // The command ended, its reply still on its way.
    model().setBusy(false);
    model().runtime().current.reset();
    model().runtime().deliveries = 1;
    clock.advance(60s);
    settle();
    EXPECT_EQ(relaunches, 0);
    model().runtime().deliveries = 0;
    model().runtime().pendingReplies.push(FileReply{});
    clock.advance(60s);
    settle();
    EXPECT_EQ(relaunches, 0);
    model().runtime().pendingReplies.clear();
    clock.advance(60s);
    settle();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(model().runtime().relaunching);
}

TEST_F(StartUpTest, AFailedRelaunchKeepsRunningAndTriesAgain) {
    installedBuild.reset(); // the running build is unknown
    relaunchFails = true;
    model().startUp();
    clock.setAutoAdvance(false);
    clock.advance(61s);
    settle();
    EXPECT_EQ(relaunches, 0); // nothing readable on disk yet
    installedBuild = QStringLiteral("7");
    clock.advance(60s);
    settle();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(model().runtime().relaunching);
    relaunchFails = false;
    clock.advance(60s);
    settle();
    EXPECT_EQ(relaunches, 2);
    EXPECT_EQ(quits, 1);
}

} // namespace
