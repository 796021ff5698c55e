// How the companion comes to life and how it ends: start-up, the login item, the window closing.
#include "CompanionModel.h"
#include "config/ConnectionLog.h"

namespace nelvo {

void CompanionModel::startUp() {
    setStatus(Status::checkingSavedConnection);
    // What is installed when the companion starts is the build that runs.
    if (services_.installedBuild)
        runningBuild_ = services_.installedBuild();
    watchForNewBuild();
    keep(spawn(runStartUp()));
}

Task<void> CompanionModel::runStartUp() {
    // The hub never starts before the safety check has ended, whatever its outcome.
    co_await runSelfTest();
    std::optional<Connection> stored;
    if (services_.loadConnection)
        stored = co_await services_.loadConnection();
    runtime_.connection = std::move(stored);
    setPaired(runtime_.connection.has_value());
    setLoading(false);
    setStatus(paired_ ? Status::reconnecting : Status::notConnected);
    if (runtime_.pendingCode) {
        co_await pairPending();
        co_return;
    }
    if (paired_)
        start();
    else
        requestWindow();
}

Task<void> CompanionModel::runSelfTest() {
    try {
        if (!services_.selfTest)
            throw std::runtime_error("The safety check is not available.");
        co_await services_.selfTest();
        setCommandsAvailable(true);
        setCommandStatus(QString());
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        setCommandStatus(Texts::safetyCheckFailed(QString::fromUtf8(error.what())));
    }
}

void CompanionModel::setLaunchAtLogin(bool enabled) {
    if (!services_.loginItem || !services_.loginItem->setEnabled(enabled)) {
        setStatus(Status::loginSettingsFailed);
        return;
    }
    assign(launchAtLogin_, services_.loginItem->isEnabled(), &CompanionModel::launchAtLoginChanged);
}

void CompanionModel::windowClosed() {
    if (paired_ || connecting_ || loading_)
        return;
    quit();
}

void CompanionModel::quit() {
    if (std::exchange(quitting_, true) || !services_.quit)
        return;
    services_.quit();
}

} // namespace nelvo
