#pragma once

#include "AsyncTestSupport.h"
#include "HubDouble.h"
#include "QtPrinters.h"
#include "model/CompanionModel.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace nelvo::testing_support {

// The user, as tests play them: every question is recorded and answered at once with the set
// answer, or held open until the test answers it.
class PromptsDouble : public Prompts {
public:
    Task<std::optional<QString>> chooseFolder(FolderChoice choice) override;
    Task<bool> confirm(Question question) override;

    std::optional<QString> folder;
    bool confirms = true;
    // When set, questions and the picker wait for these answers.
    std::optional<Completion<bool>> held;
    std::optional<Completion<std::optional<QString>>> heldFolder;

    std::vector<FolderChoice> folderChoices;
    std::vector<Question> questions;
};

// Log lines on the companion's connection category while it lives.
class ConnectionLogCapture {
public:
    ConnectionLogCapture();
    ~ConnectionLogCapture();
    QStringList lines() const;
};

// A connection as the credential store holds it after pairing.
inline Connection pairedConnection() {
    return {.baseURL = QUrl(QStringLiteral("https://api.nelvo.com/api/v1")),
            .token = QStringLiteral("device-token")};
}

// A folder as if approved earlier, with a bookmark that is never resolved.
ApprovedFolder folder(const QString& name, bool writable, std::optional<bool> commands);

// A model with its own settings file in a scratch directory, on virtual time, with test doubles
// for the user, the hub and the credential store.
class ModelTest : public testing::Test {
protected:
    ModelTest() = default;
    // For models whose work also reads the system's calendar (the file layer's deadlines).
    explicit ModelTest(WallTime wallStart) : clock(VirtualClock::defaultStart, wallStart) {}

    void TearDown() override;

    CompanionModel& model();
    // Drops the model (as quitting does) so the next model() reads the stored values afresh.
    void restart();
    template <typename T> T run(Task<T> task) { return waitFor(spawn(std::move(task))); }
    // Runs the event loop, letting virtual time pass, until `done` holds.
    void runUntil(std::function<bool()> done);
    // Runs what is ready without letting virtual time pass.
    void settle() {
        clock.settle();
        settleTasks();
    }

    // A hub connection object for the model, as a session would install it.
    std::shared_ptr<HubDouble> connectHub(bool online = true);
    // A stored connection, as start-up or pairing leaves it.
    void storeConnection(const QString& token = QStringLiteral("first-token"));
    // A directory inside the scratch directory.
    QString directory(const QString& name);
    // Approves folders without asking, as if they had been stored earlier.
    void approve(std::vector<ApprovedFolder> folders);
    // A command in flight, as intake leaves it.
    void startCommand();
    bool commandCancelled() const;

    // Arguments of every "Report" call so far.
    std::vector<Json> reports(const HubDouble& hub) const;

    QString stagingDirectory() const { return scratch.filePath(QStringLiteral("staging")); }
    QString settingsPath() const {
        return scratch.filePath(QStringLiteral("nelvo/nelvo-local.conf"));
    }
    void writeSettingsFile(const QByteArray& text);
    // Stores accepted command ids in the settings file, as the model writes them there.
    void storeAccepted(const AcceptedCommands& accepted);
    QByteArray settingsFileText() const;

    QString autostartPath() const {
        return scratch.filePath(QStringLiteral("autostart/com.nelvo.local.desktop"));
    }

    VirtualClock clock;
    ScopedClock scope{clock};
    QTemporaryDir scratch;
    PromptsDouble prompts;
    // What the model asks instead, when set (it may pass questions on to `prompts`).
    Prompts* modelPrompts = nullptr;
    QString computerName = QStringLiteral("Workstation");
    std::vector<Connection> savedConnections;
    bool saveFails = false;
    // The credential store as start-up finds it; deleting empties it.
    std::optional<Connection> storedConnection;
    int deletions = 0;
    // The server's answer to enrollment, and the requests it received.
    enrollment::Answer enrollmentAnswer{.status = 200, .body = R"({"token":"device-token"})"};
    std::vector<QNetworkRequest> enrollments;
    // The safety check takes a minute of virtual time, then passes unless told otherwise.
    std::optional<std::string> selfTestFailure;
    bool selfTestDone = false;
    std::optional<QString> installedBuild = QStringLiteral("100");
    int relaunches = 0;
    bool relaunchFails = false;
    int quits = 0;

    // Every hub connection the connection loop built, with the token and the time it was built.
    struct BuiltHub {
        std::shared_ptr<HubDouble> hub;
        QString token;
        Instant at;
    };
    std::vector<BuiltHub> builtHubs;
    // Readies each hub connection the loop builds; by default its handshake is answered.
    std::function<void(HubDouble&)> prepareHub = [](HubDouble& hub) {
        hub.script("Report", HubDouble::welcome(false));
    };
    std::uint64_t randomSeed = 20'261'216;
    // How the model reaches the command service; none by default.
    CommandClient::Connector connectCommandService;

private:
    std::unique_ptr<CompanionModel> model_;
};

} // namespace nelvo::testing_support
