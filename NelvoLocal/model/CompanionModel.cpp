#include "CompanionModel.h"

#include "DeviceHub.h"
#include "config/InstalledBuild.h"
#include "config/StoredKeys.h"
#include "platform/ComputerName.h"
#include "platform/StagingDirectory.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace nelvo {

CompanionModel::Services CompanionModel::systemServices(Prompts& prompts, const QString& program,
                                                        const QString& buildInfoPath) {
    QNetworkAccessManager* session = enrollment::makeSession(QCoreApplication::instance());
    return {.prompts = &prompts,
            .settingsPath = stored_keys::settingsFilePath(),
            .computerName = computerName,
            .saveConnection = [](Connection connection) { return connection.save(); },
            .loadConnection = [] { return Connection::load(); },
            .deleteConnection = [] { return Connection::deleteStored(); },
            .sendEnrollment =
                [session](QNetworkRequest request) {
                    return enrollment::send(*session, std::move(request));
                },
            .loginItem = LoginItem::forUser(program),
            .selfTest = {},
            .installedBuild = [buildInfoPath] { return installed_build::version(buildInfoPath); },
            .relaunch = {},
            .quit =
                [] {
                    // Queued: a quit asked for before the event loop runs would otherwise be lost.
                    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                              Qt::QueuedConnection);
                },
            .buildHub = buildDeviceHub};
}

CompanionModel::CompanionModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), stored_(services_.settingsPath),
      folders_(stored_.folders().value_or(ApprovedFolders())),
      commandStatus_(Texts::checkingFullAccess()), paused_(stored_.paused().value_or(false)),
      status_(Texts::status(Status::notConnected)),
      statusIsRoutine_(Texts::isRoutine(Status::notConnected)),
      launchAtLogin_(services_.loginItem && services_.loginItem->isEnabled()),
      random_(services_.randomSeed) {
    runtime_.accepted = stored_.loadAcceptedCommands();
    if (services_.stagingDirectory.isEmpty())
        services_.stagingDirectory = stagingDirectory();
    resetStagingDirectory(services_.stagingDirectory);
}

CompanionModel::~CompanionModel() {
    if (runtime_.hubTask)
        runtime_.hubTask->cancel();
    cancelCurrentCommand();
    for (const auto& task : tasks_)
        task.cancel();
    if (buildWatcher_)
        buildWatcher_->cancel();
}

void CompanionModel::setCommandsAvailable(bool available) {
    assign(commandsAvailable_, available, &CompanionModel::commandsAvailableChanged);
}

void CompanionModel::setCommandStatus(const QString& text) {
    assign(commandStatus_, text, &CompanionModel::commandStatusChanged);
}

void CompanionModel::setBusy(bool busy) {
    assign(busy_, busy, &CompanionModel::busyChanged);
}

void CompanionModel::setPaired(bool paired) {
    assign(paired_, paired, &CompanionModel::pairedChanged);
}

void CompanionModel::setOnline(bool online) {
    assign(online_, online, &CompanionModel::onlineChanged);
}

void CompanionModel::setLoading(bool loading) {
    assign(loading_, loading, &CompanionModel::loadingChanged);
}

void CompanionModel::setConnecting(bool connecting) {
    assign(connecting_, connecting, &CompanionModel::connectingChanged);
}

void CompanionModel::requestWindow() {
    assign(windowRequests_, windowRequests_ + 1, &CompanionModel::windowRequestsChanged);
}

void CompanionModel::setStatus(Status status) {
    setStatusText(Texts::status(status), Texts::isRoutine(status));
}

void CompanionModel::setWorkingIn(const QString& folderName) {
    setStatusText(Texts::workingIn(folderName), true);
}

void CompanionModel::setStatusText(const QString& text, bool routine) {
    // Both change before either notifies, so no observer sees a text with the other's flag.
    status_ = text;
    statusIsRoutine_ = routine;
    emit statusChanged();
    emit statusIsRoutineChanged();
}

void CompanionModel::setFolders(ApprovedFolders folders) {
    assign(folders_, std::move(folders), &CompanionModel::foldersChanged);
    stored_.storeFolders(folders_);
    reportChanges();
}

void CompanionModel::setPaused(bool paused) {
    assign(paused_, paused, &CompanionModel::pausedChanged);
    stored_.storePaused(paused_);
    reportChanges();
}

void CompanionModel::togglePause() {
    setPaused(!paused_);
    if (paused_)
        cancelCurrentCommand();
    if (paused_)
        setStatus(Status::paused);
    else
        setStatus(online_ ? Status::connected : Status::reconnecting);
}

void CompanionModel::cancelCurrentCommand() {
    if (runtime_.operationCancellation)
        runtime_.operationCancellation->cancel();
    if (runtime_.commandTask)
        runtime_.commandTask->cancel();
}

void CompanionModel::keep(TaskHandle<void> task) {
    std::erase_if(tasks_, [](const TaskHandle<void>& kept) { return kept.isFinished(); });
    tasks_.push_back(std::move(task));
}

} // namespace nelvo
