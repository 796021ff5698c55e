#include "SessionFixture.h"

#include "BrokerClient.h"
#include "FolderBookmark.h"
#include "KeychainHelper.h"
#include "model/DeviceHub.h"
#include "support/HubPeerControl.h"

#include <QFileSystemWatcher>

namespace nelvo::testing_support {

namespace {

constexpr std::uint16_t hubControlPort = 7201;

// Started once for the binary: the broker forks before the suite starts any thread of its own.
BrokerClient& broker() {
    static BrokerClient client = BrokerClient::start(
        InstallLayout{.companion = "/nonexistent", .programs = NELVO_PROGRAMS_DIR});
    return client;
}

} // namespace

Task<Json> SessionTest::peer(const char* op, Json fields) {
    fields["op"] = op;
    auto work = [fields] { return test::hubPeerControl(hubControlPort, fields); };
    const Json answer = co_await runOnWorker(std::move(work));
    EXPECT_TRUE(answer.value("ok", false)) << encodeJson(fields) << " → " << encodeJson(answer);
    co_return answer;
}

Task<void> SessionTest::script(const char* method, Json replies) {
    Json fields = Json::object();
    fields["method"] = method;
    fields["replies"] = std::move(replies);
    co_await peer("script", std::move(fields));
}

Task<void> SessionTest::push(const char* target, Json arguments) {
    Json fields = Json::object();
    fields["target"] = target;
    fields["arguments"] = std::move(arguments);
    co_await peer("push", std::move(fields));
}

Task<Json> SessionTest::invocations(const std::string& target, int count,
                                    std::chrono::seconds limit) {
    Json fields = Json::object();
    fields["target"] = target;
    fields["count"] = count;
    fields["limitMs"] = std::chrono::milliseconds(limit).count();
    const Json answer = co_await peer("await", std::move(fields));
    co_return answer.value("invocations", Json::array());
}

Json results(std::initializer_list<Json> values) {
    Json replies = Json::array();
    for (const Json& value : values)
        replies.push_back(Json{{"result", value}});
    return replies;
}

Task<void> SessionTest::within(Task<void> wait, std::chrono::seconds limit, std::string what) {
    const Completion<void> settled;
    auto limitPasses = [settled, limit]() -> Task<void> {
        co_await Clock::current().sleepFor(limit);
        settled.succeed();
    };
    const auto timer = spawn(std::move(limitPasses));
    const auto reached = spawn(std::move(wait));
    reached.onFinished([settled] { settled.succeed(); });
    co_await settled;
    const bool got = reached.isFinished();
    timer.cancel();
    reached.cancel();
    if (!got) {
        const Json state = co_await peer("state");
        ADD_FAILURE() << what << " did not happen; status " << model().status().toStdString()
                      << "; the hub peer's log: " << encodeJson(state);
    }
}

Task<void> SessionTest::until(Condition condition, std::chrono::seconds limit) {
    co_await within(driver_->until(std::move(condition)), limit, "the model's change");
}

Task<void> SessionTest::appears(std::filesystem::path file, std::chrono::seconds limit) {
    auto watcher = std::make_shared<QFileSystemWatcher>(
        QStringList{QString::fromStdString(file.parent_path().string())});
    auto exists = [watcher, file]() -> Task<void> {
        co_await nelvo::until(watcher.get(), &QFileSystemWatcher::directoryChanged,
                              [&] { return std::filesystem::exists(file); });
    };
    co_await within(exists(), limit, file.filename().string() + " appearing");
}

void SessionTest::SetUp() {
    broker();
    keychain_helper::setStarter([] { return broker().startKeychainHelper(); });
    run([]() -> Task<void> {
        co_await peer("reset");
        Json welcome = results({HubDouble::welcome(false)});
        co_await script("Report", std::move(welcome));
        for (const char* method : {"Accept", "Progress", "Complete"}) {
            Json yes = results({true});
            co_await script(method, std::move(yes));
        }
    });
    std::filesystem::create_directories(folder());
}

void SessionTest::TearDown() {
    if (driver_)
        driver_->model().stopHub();
    settleTasks();
    driver_.reset();
    settleTasks();
}

std::filesystem::path SessionTest::folder() const {
    return std::filesystem::path(scratch_.path().toStdString()) / "Work";
}

void SessionTest::startCompanion() {
    const Connection stored{.baseURL = serverUrl, .token = QString::fromLatin1(peerToken)};
    waitFor(spawn(stored.save()));
    CompanionModel::Services services{
        .prompts = &prompts_,
        .settingsPath = scratch_.filePath(QStringLiteral("nelvo-local.conf")),
        .computerName = [] { return QStringLiteral("Integration"); },
        .saveConnection = [](Connection connection) { return connection.save(); },
        .connectCommandService = [] { return broker().startCommandService(); },
        .stagingDirectory = scratch_.filePath(QStringLiteral("staging")),
        .buildHub = buildDeviceHub,
    };
    driver_ = std::make_unique<ModelDriver>(std::move(services));
    model().setCommandsAvailable(true);
    const ApprovedFolder work{.id = folderId_,
                              .name = QStringLiteral("Work"),
                              .bookmark = QByteArray::fromStdString(makeBookmark(folder())),
                              .writable = true,
                              .commands = true};
    driver_->start(stored, ApprovedFolders{work});
}

Json SessionTest::command(const std::string& operation, const std::string& path, Json extra) const {
    Json json = {{"id", Uuid::random().text()},
                 {"threadId", Uuid::random().text()},
                 {"folderId", folderId_.text()},
                 {"operation", operation},
                 {"path", path},
                 {"expiresAt", "2099-01-01T00:00:00Z"}};
    json.update(extra);
    return json;
}

Task<Json> SessionTest::exchange(Json command, std::chrono::seconds limit) {
    Json fields = Json::object();
    fields["arguments"] = Json::array();
    fields["arguments"].push_back(std::move(command));
    fields["limitMs"] = std::chrono::milliseconds(limit).count();
    const Json answer = co_await peer("exchange", std::move(fields));
    co_return answer.value("reply", Json::object());
}

} // namespace nelvo::testing_support
