#pragma once

#include "ApprovedFolder.h"
#include "Connection.h"
#include "FolderAccessLevel.h"
#include "Prompts.h"
#include "RuntimeState.h"
#include "StoredValues.h"
#include "Texts.h"
#include "async/TaskHandle.h"
#include "command/CommandClient.h"
#include "hub/DeviceCommand.h"
#include "hub/DeviceReport.h"
#include "hub/HubClient.h"
#include "pairing/PairingCode.h"
#include "platform/LoginItem.h"
#include "session/Enrollment.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace nelvo {

struct ResolvedFolder;

// The companion's one model: what the views show and what every background activity shares. It
// lives on the main thread for the life of the process. Views read its properties and call its
// operations; they never assign its state. Every assignment of an observable property notifies,
// also when the value did not change.
class CompanionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(nelvo::ApprovedFolders folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(bool commandsAvailable READ commandsAvailable NOTIFY commandsAvailableChanged)
    Q_PROPERTY(QString commandStatus READ commandStatus NOTIFY commandStatusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool paired READ paired NOTIFY pairedChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool statusIsRoutine READ statusIsRoutine NOTIFY statusIsRoutineChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(int windowRequests READ windowRequests NOTIFY windowRequestsChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)

public:
    // What the model needs from outside: the user's answers, the settings file, the computer's
    // name, the credential store, the server's enrollment answer, the login item, the command
    // service's safety check, the installed build's version, the process itself, and the hub
    // connection of each session.
    struct Services {
        Prompts* prompts = nullptr;
        QString settingsPath;
        std::function<QString()> computerName;
        std::function<Task<void>(Connection)> saveConnection;
        std::function<Task<std::optional<Connection>>()> loadConnection;
        std::function<Task<void>()> deleteConnection;
        std::function<Task<enrollment::Answer>(QNetworkRequest)> sendEnrollment;
        std::optional<LoginItem> loginItem;
        // Returns when Full access may be offered; otherwise throws with a readable reason.
        std::function<Task<void>()> selfTest;
        // The version of the build installed on disk now, nothing when it cannot be read.
        std::function<std::optional<QString>()> installedBuild;
        // Starts the installed companion anew; throws when that failed.
        std::function<Task<void>()> relaunch;
        // Ends the process's event loop; called at most once.
        std::function<void()> quit;
        // Starts a command service for each shell command; without it, shell commands are refused.
        CommandClient::Connector connectCommandService;
        // Where commands keep file contents on their way to and from blob storage; the system's
        // staging directory when empty.
        QString stagingDirectory;
        // Builds a session's hub connection for a stored connection, not yet started.
        std::function<std::shared_ptr<HubClient>(const Connection&)> buildHub;
        // Seeds the random extra waits between reconnection attempts.
        std::uint64_t randomSeed = std::random_device()();
    };
    // The production services but the safety check and the relaunch, which need the broker: the
    // settings file in the user's configuration directory, the pretty host name, the Secret
    // Service, the autostart entry starting `program`, the build information at `buildInfoPath`.
    static Services systemServices(Prompts& prompts, const QString& program,
                                   const QString& buildInfoPath);

    // Reads the stored folders, pause switch and accepted command ids. Nothing runs until
    // startUp(), so that front ends can attach first.
    explicit CompanionModel(Services services, QObject* parent = nullptr);
    ~CompanionModel() override;

    const ApprovedFolders& folders() const { return folders_; }
    bool commandsAvailable() const { return commandsAvailable_; }
    const QString& commandStatus() const { return commandStatus_; }
    bool busy() const { return busy_; }
    bool paired() const { return paired_; }
    bool online() const { return online_; }
    bool paused() const { return paused_; }
    const QString& status() const { return status_; }
    bool statusIsRoutine() const { return statusIsRoutine_; }
    bool loading() const { return loading_; }
    bool connecting() const { return connecting_; }
    int windowRequests() const { return windowRequests_; }
    bool launchAtLogin() const { return launchAtLogin_; }

    RuntimeState& runtime() { return runtime_; }
    const RuntimeState& runtime() const { return runtime_; }

    // Writers for the companion's own parts (session, pairing, start-up), never for views.
    void setCommandsAvailable(bool available);
    void setCommandStatus(const QString& text);
    void setBusy(bool busy);
    void setPaired(bool paired);
    void setOnline(bool online);
    void setLoading(bool loading);
    void setConnecting(bool connecting);
    void requestWindow();
    // The status line and whether it is routine, always together.
    void setStatus(Status status);
    void setWorkingIn(const QString& folderName);
    // Stores the list and, while a hub connection exists, reports it.
    void setFolders(ApprovedFolders folders);

    // Commands from the server. `receive` takes one on, or silently refuses it, and returns at
    // once; the command then runs in a task of its own and answers exactly once if the server
    // acknowledged it.
    void receive(DeviceCommand command, std::shared_ptr<HubChannel> hub);
    // Stops the command in flight if `id` names it; its own reply reports the outcome.
    void cancel(const QString& id);
    // Delivers the replies that could not be delivered before, oldest first.
    Task<void> flushReplies(std::shared_ptr<HubChannel> hub);

    // Pausing stops the running command; the new state is stored and reported either way.
    void togglePause();
    // Stops the running command, whatever folder it runs in.
    void cancelCurrentCommand();

    // Approved folders.
    // The new folder's id, or nothing when no folder was added.
    Task<std::optional<Uuid>> addFolder();
    Task<void> setAccess(Uuid id, FolderAccess access);
    void removeFolder(const Uuid& id);
    // After pairing with `server`: keep the folders (lowered to Can view) or remove them. The
    // question's subject is the pairing code's fingerprint.
    Task<void> confirmFolders(QUrl server, QString subject = {});

    // Start-up: the safety check, then the stored connection, then pairing, the connection loop or
    // the window. Also starts watching for a newly installed build. Call once.
    void startUp();
    // Adds or removes the login item; the switch then shows what the desktop will do.
    void setLaunchAtLogin(bool enabled);
    // The settings window closed: an unpaired companion that is not busy pairing or loading quits.
    void windowClosed();

    // Pairing. Every link the companion receives goes to open(); the text form keeps the link as
    // written (a URL lower-cases its host, and "PAIR" is not "pair").
    void open(QUrl link);
    void open(const QString& link);
    Task<void> pairPending();
    Task<bool> confirmPairing(const PairingCode& code);
    // The device token the server issues for `code`; throws ConnectionError or TimedOut.
    Task<QString> enroll(PairingCode code);
    // Asks the server to unpair, then forgets; offline or refused, access is paused instead.
    Task<void> disconnect();
    // Stops the hub, deletes the stored credential and the login item, and quits.
    void forget();

    // Nothing is in flight that a relaunch would lose.
    bool readyForRestart() const;

    // Reports. The report is built from the state at the call; the task sends it.
    Task<DeviceWelcome> report(std::shared_ptr<HubChannel> hub,
                               std::optional<ReportRecovery> recovery);
    void reportChanges();
    void reportFailed(std::exception_ptr error, std::string_view source,
                      const std::shared_ptr<HubChannel>& hub);
    void recordReportFailure(std::exception_ptr error, std::string_view source);

    // Credential rotation, deferred while a command runs.
    Task<bool> handleRotation(bool requested, std::shared_ptr<HubChannel> hub);
    Task<bool> rotate(std::shared_ptr<HubChannel> hub, Connection began);

    // The connection loop: one hub session at a time for the stored connection, reconnecting with
    // back-off until it is stopped, the server demands an update, or the credential is refused.
    // start() replaces a running loop; stopHub() ends it and the current session.
    void start();
    void stopHub();

signals:
    void foldersChanged();
    void commandsAvailableChanged();
    void commandStatusChanged();
    void busyChanged();
    void pairedChanged();
    void onlineChanged();
    void pausedChanged();
    void statusChanged();
    void statusIsRoutineChanged();
    void loadingChanged();
    void connectingChanged();
    void windowRequestsChanged();
    void launchAtLoginChanged();
    // A pairing ended: with a new stored connection, or (declined, invalid, failed) without.
    void pairingFinished(bool paired);

private:
    template <typename T> void assign(T& field, T value, void (CompanionModel::*changed)()) {
        field = std::move(value);
        emit(this->*changed)();
    }
    void setPaused(bool paused);
    void setStatusText(const QString& text, bool routine);
    // The folder list with one folder's flags replaced, assigned (stored and reported).
    void assignFlags(qsizetype index, bool writable, std::optional<bool> commands);
    DeviceReport currentReport(std::optional<ReportRecovery> recovery) const;
    // Records an id just taken on; settles once it would survive a crash of the companion (or
    // once the settings file could not be written either).
    Completion<void> recordAccepted(const std::string& id, WallTime at);
    // One accepted command, from the server's acknowledgement to its reply.
    Task<void> run(DeviceCommand command, std::shared_ptr<HubChannel> hub,
                   Completion<void> recorded);
    Task<FileResult> perform(DeviceCommand command,
                             std::shared_ptr<CommandCancellation> cancellation);
    Task<FileResult> dispatch(const DeviceCommand& command, const ApprovedFolder& folder,
                              const QString& staging,
                              std::shared_ptr<CommandCancellation> cancellation);
    // Runs `body` with the location of an approved folder, renewing a stale bookmark on the way.
    using FolderWork = std::function<Task<FileResult>(std::filesystem::path)>;
    Task<FileResult> withFolder(Uuid id, FolderWork body);
    // The same for blocking work, which runs on the worker that resolves the folder and is given
    // the folder held open.
    using FolderJob = std::function<FileResult(const ResolvedFolder&)>;
    Task<FileResult> onFolder(Uuid id, FolderJob job);
    std::string bookmarkOf(Uuid id) const;
    Task<void> renewIfStale(Uuid id, std::shared_ptr<ResolvedFolder> resolved);
    void renewFolderBookmark(const Uuid& id, const QByteArray& bookmark);
    Task<void> deliver(FileReply reply, std::shared_ptr<HubChannel> hub);
    // Whether the reply reached the server or was refused by it; false when it must be queued.
    Task<bool> complete(const FileReply& reply, std::shared_ptr<HubChannel> hub);
    // The loop of generation `generation`, one session of it, and the session's heartbeat.
    Task<void> maintain(Uuid generation);
    Task<std::optional<HubFailure>> connect(Connection connection, Uuid generation);
    Task<void> heartbeat(std::shared_ptr<HubClient> hub);
    // Registers the server's methods on a session's hub connection.
    void handleServerCalls(const std::shared_ptr<HubClient>& hub);
    // The server revoked this device.
    void revoked();
    // After an unauthorized session: waits out a pairing in progress, then forgets.
    Task<void> forgetOncePairingEnds(Uuid generation);
    void connectionClosed(const std::shared_ptr<HubChannel>& hub, const QString& credential);
    // Keeps a background task so the model can end it when it goes away.
    void keep(TaskHandle<void> task);
    Task<void> runStartUp();
    Task<void> runSelfTest();
    void watchForNewBuild();
    Task<void> watchBuilds(std::optional<QString> running);
    Task<void> relaunch();
    void quit();

    Services services_;
    StoredValues stored_;

    ApprovedFolders folders_;
    bool commandsAvailable_ = false;
    QString commandStatus_;
    bool busy_ = false;
    bool paired_ = false;
    bool online_ = false;
    bool paused_ = false;
    QString status_;
    bool statusIsRoutine_ = false;
    bool loading_ = true;
    bool connecting_ = false;
    int windowRequests_ = 0;
    bool launchAtLogin_ = false;

    RuntimeState runtime_;
    std::mt19937_64 random_;
    std::vector<TaskHandle<void>> tasks_;
    std::optional<TaskHandle<void>> buildWatcher_;
    std::optional<QString> runningBuild_;
    bool quitting_ = false;
};

} // namespace nelvo
