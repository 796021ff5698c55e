#include "ModelFixture.h"

#include "config/ConnectionLog.h"

#include <QFile>
#include <QMutex>

namespace nelvo::testing_support {

Task<std::optional<QString>> PromptsDouble::chooseFolder(FolderChoice choice) {
    folderChoices.push_back(choice);
    if (heldFolder)
        co_return co_await *heldFolder;
    co_return folder;
}

Task<bool> PromptsDouble::confirm(Question question) {
    questions.push_back(question);
    if (held)
        co_return co_await *held;
    co_return confirms;
}

namespace {

QMutex capturedLock;
QStringList captured;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArrayView(context.category) == "com.nelvo.local.connection") {
        const QMutexLocker locker(&capturedLock);
        captured.append(message);
        return;
    }
    previousHandler(type, context, message);
}

} // namespace

ConnectionLogCapture::ConnectionLogCapture() {
    captured.clear();
    previousHandler = qInstallMessageHandler(capture);
}

ConnectionLogCapture::~ConnectionLogCapture() {
    qInstallMessageHandler(previousHandler);
}

QStringList ConnectionLogCapture::lines() const {
    const QMutexLocker locker(&capturedLock);
    return captured;
}

void ModelTest::TearDown() {
    settleTasks();
    model_.reset();
    clock.settle();
    settleTasks();
}

CompanionModel& ModelTest::model() {
    if (!model_) {
        CompanionModel::Services services{
            .prompts = modelPrompts ? modelPrompts : &prompts,
            .settingsPath = settingsPath(),
            .computerName = [this] { return computerName; },
            .saveConnection = [this](Connection connection) -> Task<void> {
                co_await Clock::current().sleepFor(std::chrono::milliseconds(100));
                if (saveFails)
                    throw ConnectionError(ConnectionError::keychain, QStringLiteral("refused"));
                savedConnections.push_back(connection);
            },
            .loadConnection = [this]() -> Task<std::optional<Connection>> {
                co_await Clock::current().sleepFor(std::chrono::milliseconds(100));
                co_return storedConnection;
            },
            .deleteConnection = [this]() -> Task<void> {
                co_await Clock::current().sleepFor(std::chrono::milliseconds(100));
                storedConnection.reset();
                ++deletions;
            },
            .sendEnrollment = [this](QNetworkRequest request) -> Task<enrollment::Answer> {
                enrollments.push_back(request);
                co_await Clock::current().sleepFor(std::chrono::seconds(1));
                co_return enrollmentAnswer;
            },
            .loginItem = LoginItem(autostartPath(), QStringLiteral("/usr/bin/nelvo-local")),
            .selfTest = [this]() -> Task<void> {
                co_await Clock::current().sleepFor(std::chrono::minutes(1));
                selfTestDone = true;
                if (selfTestFailure)
                    throw std::runtime_error(*selfTestFailure);
            },
            .installedBuild = [this] { return installedBuild; },
            .relaunch = [this]() -> Task<void> {
                co_await Clock::current().sleepFor(std::chrono::milliseconds(100));
                ++relaunches;
                if (relaunchFails)
                    throw std::runtime_error("the broker refused");
            },
            .quit = [this] { ++quits; },
            .connectCommandService = connectCommandService,
            .stagingDirectory = stagingDirectory(),
            .buildHub = [this](const Connection& connection) -> std::shared_ptr<HubClient> {
                auto hub = std::make_shared<HubDouble>();
                prepareHub(*hub);
                builtHubs.push_back({hub, connection.token, clock.now()});
                return hub;
            },
            .randomSeed = randomSeed,
        };
        model_ = std::make_unique<CompanionModel>(std::move(services));
    }
    return *model_;
}

void ModelTest::runUntil(std::function<bool()> done) {
    waitFor([done]() -> Task<void> {
        while (!done())
            co_await Clock::current().sleepFor(std::chrono::milliseconds(10));
    });
}

void ModelTest::restart() {
    settleTasks();
    model_.reset();
    settleTasks();
}

std::shared_ptr<HubDouble> ModelTest::connectHub(bool online) {
    auto hub = std::make_shared<HubDouble>();
    model().runtime().hub = hub;
    model().setOnline(online);
    return hub;
}

void ModelTest::storeConnection(const QString& token) {
    model().runtime().connection =
        Connection{.baseURL = QUrl(QStringLiteral("https://api.nelvo.com/")), .token = token};
    model().setPaired(true);
}

QString ModelTest::directory(const QString& name) {
    QDir(scratch.path()).mkpath(name);
    return scratch.filePath(name);
}

void ModelTest::approve(std::vector<ApprovedFolder> folders) {
    model().setFolders(ApprovedFolders(folders.begin(), folders.end()));
}

ApprovedFolder folder(const QString& name, bool writable, std::optional<bool> commands) {
    return {.id = Uuid::random(),
            .name = name,
            .bookmark = QByteArrayLiteral("NVB1 bookmark of ") + name.toUtf8(),
            .writable = writable,
            .commands = commands};
}

void ModelTest::startCommand() {
    RuntimeState& state = model().runtime();
    state.current = Uuid::random();
    state.operationCancellation = std::make_shared<CommandCancellation>();
    state.commandTask = spawn([]() -> Task<FileResult> {
        co_await Clock::current().sleepFor(std::chrono::minutes(2));
        co_return FileResult{};
    });
}

bool ModelTest::commandCancelled() const {
    const RuntimeState& state = model_->runtime();
    return state.operationCancellation->isCancelled() && state.commandTask->isCancelled();
}

std::vector<Json> ModelTest::reports(const HubDouble& hub) const {
    std::vector<Json> sent;
    for (const HubDouble::Call* call : hub.callsOf("Report"))
        sent.push_back(call->arguments.at(0));
    return sent;
}

void ModelTest::writeSettingsFile(const QByteArray& text) {
    QDir(scratch.path()).mkpath(QStringLiteral("nelvo"));
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

void ModelTest::storeAccepted(const AcceptedCommands& accepted) {
    // The writer goes at the end of the scope, and finishes the write before it does.
    StoredValues(settingsPath()).storeAcceptedCommands(accepted);
    settleTasks();
}

QByteArray ModelTest::settingsFileText() const {
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace nelvo::testing_support
