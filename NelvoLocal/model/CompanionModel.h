#pragma once

#include "ApprovedFolder.h"
#include "Connection.h"
#include "FolderAccessLevel.h"
#include "Prompts.h"
#include "RuntimeState.h"
#include "StoredValues.h"
#include "Texts.h"
#include "async/TaskHandle.h"
#include "hub/DeviceCommand.h"
#include "hub/DeviceReport.h"
#include "pairing/PairingCode.h"
#include "platform/LoginItem.h"
#include "session/Enrollment.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace nelvo {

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
    // service's safety check, the installed build's version and the process itself.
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
    };
    // The production services but the safety check and the relaunch, which need the broker: the
    // settings file in the user's configuration directory, the pretty host name, the Secret
    // Service, the autostart entry starting `program`, the build information at `buildInfoPath`.
    static Services systemServices(Prompts& prompts, const QString& program,
                                   const QString& buildInfoPath);

    // Reads the stored folders, pause switch and accepted command ids.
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
    // Stores the accepted command ids as they are now.
    void storeAcceptedCommands();

    // Pausing stops the running command; the new state is stored and reported either way.
    void togglePause();
    // Stops the running command, whatever folder it runs in.
    void cancelCurrentCommand();

    // Approved folders.
    Task<void> addFolder();
    Task<void> setAccess(Uuid id, FolderAccess access);
    void removeFolder(const Uuid& id);
    // After pairing with `server`: keep the folders (lowered to Can view) or remove them.
    Task<void> confirmFolders(QUrl server);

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
    Task<bool> confirmPairing(PairingCode code);
    // The device token the server issues for `code`; throws ConnectionError or TimedOut.
    Task<QString> enroll(PairingCode code);
    // Asks the server to unpair, then forgets; offline or refused, access is paused instead.
    Task<void> disconnect();
    // Stops the hub, deletes the stored credential and the login item, and quits.
    void forget();

    // Connection loop.
    void start();
    void stopHub();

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
    std::vector<TaskHandle<void>> tasks_;
    std::optional<TaskHandle<void>> buildWatcher_;
    std::optional<QString> runningBuild_;
    bool quitting_ = false;
};

} // namespace nelvo
