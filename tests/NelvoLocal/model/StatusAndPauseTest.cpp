#include "ModelFixture.h"

#include <QMetaProperty>
#include <QSignalSpy>

using namespace nelvo;
using namespace nelvo::testing_support;

namespace {

using StatusAndPauseTest = ModelTest;

TEST_F(StatusAndPauseTest, TheModelStartsNotConnectedAndLoading) {
    EXPECT_EQ(model().status(),
              "Not connected. Choose Connect this computer in the nelvo desktop app.");
    EXPECT_FALSE(model().statusIsRoutine());
    EXPECT_TRUE(model().loading());
    EXPECT_EQ(model().commandStatus(), "Checking full access…");
    EXPECT_FALSE(model().commandsAvailable() || model().busy() || model().paired() ||
                 model().online() || model().connecting() || model().launchAtLogin());
    EXPECT_EQ(model().windowRequests(), 0);
}

// Views bind to these properties: each needs a notify signal, fired by every assignment, also one
// that leaves the value as it was.
TEST_F(StatusAndPauseTest, EveryObservablePropertyNotifiesOnEveryAssignment) {
    const QMetaObject& meta = CompanionModel::staticMetaObject;
    QStringList observable;
    for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
        EXPECT_TRUE(meta.property(index).hasNotifySignal()) << meta.property(index).name();
        observable << QString::fromLatin1(meta.property(index).name());
    }
    EXPECT_EQ(observable,
              QStringList({"folders", "commandsAvailable", "commandStatus", "busy", "paired",
                           "online", "paused", "status", "statusIsRoutine", "loading", "connecting",
                           "windowRequests", "launchAtLogin"}));

    CompanionModel& m = model();
    const std::vector<std::pair<const char*, std::function<void()>>> assignments{
        {"folders", [&] { m.setFolders(m.folders()); }},
        {"commandsAvailable", [&] { m.setCommandsAvailable(false); }},
        {"commandStatus", [&] { m.setCommandStatus(m.commandStatus()); }},
        {"busy", [&] { m.setBusy(false); }},
        {"paired", [&] { m.setPaired(false); }},
        {"online", [&] { m.setOnline(false); }},
        {"paused", [&] { m.togglePause(); }},
        {"status", [&] { m.setStatus(Status::notConnected); }},
        {"statusIsRoutine", [&] { m.setStatus(Status::notConnected); }},
        {"loading", [&] { m.setLoading(true); }},
        {"connecting", [&] { m.setConnecting(false); }},
        {"windowRequests", [&] { m.requestWindow(); }},
        {"launchAtLogin", [&] { m.setLaunchAtLogin(false); }},
    };
    for (const auto& [name, assign] : assignments) {
        const QMetaProperty property = meta.property(meta.indexOfProperty(name));
        QSignalSpy spy(&m, property.notifySignal());
        assign();
        EXPECT_EQ(spy.count(), 1) << name;
    }
}

TEST_F(StatusAndPauseTest, EveryStatusCarriesItsRoutineFlag) {
    const std::vector<std::pair<Status, bool>> routine{
        {Status::notConnected, false},
        {Status::checkingSavedConnection, true},
        {Status::reconnecting, true},
        {Status::connected, true},
        {Status::paused, true},
        {Status::offline, true},
        {Status::updateRequired, false},
        {Status::folderLimit, false},
        {Status::folderNotApproved, false},
        {Status::loginSettingsFailed, false},
        {Status::connecting, true},
        {Status::invalidLink, false},
        {Status::couldNotConnect, false},
        {Status::disconnectFailed, false},
    };
    QSet<QString> texts;
    for (const auto& [status, isRoutine] : routine) {
        model().setStatus(status);
        EXPECT_EQ(model().statusIsRoutine(), isRoutine) << model().status().toStdString();
        EXPECT_FALSE(model().status().contains(QStringLiteral("Mac")));
        texts.insert(model().status());
    }
    EXPECT_EQ(texts.size(), qsizetype(routine.size())) << "each status has its own text";

    model().setStatus(Status::folderLimit);
    model().setWorkingIn(QStringLiteral("Docs %1"));
    EXPECT_EQ(model().status(), "Working in Docs %1");
    EXPECT_TRUE(model().statusIsRoutine());
}

struct PauseCase {
    const char* name;
    bool withHub;
    bool online;
    const char* resumedStatus;
};

class PauseTest : public ModelTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, PausingStopsTheCommandAndResumingSaysWhereThingsStand) {
    std::shared_ptr<HubDouble> hub;
    if (GetParam().withHub) {
        hub = connectHub(GetParam().online);
        hub->script("Report", HubDouble::welcome(false));
    }
    model().setOnline(GetParam().online);
    startCommand();

    model().togglePause();
    EXPECT_TRUE(model().paused());
    EXPECT_TRUE(commandCancelled());
    EXPECT_EQ(model().status(), "Access paused");
    EXPECT_TRUE(model().statusIsRoutine());

    model().togglePause();
    EXPECT_FALSE(model().paused());
    EXPECT_EQ(model().status(), GetParam().resumedStatus);
    EXPECT_TRUE(model().statusIsRoutine());
    settleTasks();

    if (hub) {
        const auto sent = reports(*hub);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0]["paused"], true);
        EXPECT_EQ(sent[1]["paused"], false);
    }
    restart();
    EXPECT_FALSE(model().paused());
}

INSTANTIATE_TEST_SUITE_P(States, PauseTest,
                         testing::Values(PauseCase{"NoHubOffline", false, false, "Reconnecting…"},
                                         PauseCase{"HubNotYetOnline", true, false, "Reconnecting…"},
                                         PauseCase{"Online", true, true, "Connected"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
