// Renewing the companion when a new build has been installed.
#include "CompanionModel.h"
#include "async/Clock.h"
#include "config/ConnectionLog.h"

namespace nelvo {

namespace {

constexpr std::chrono::seconds buildCheckInterval{60};

} // namespace

void CompanionModel::watchForNewBuild() {
    if (!services_.installedBuild)
        return;
    if (buildWatcher_)
        buildWatcher_->cancel();
    buildWatcher_ = spawn(watchBuilds(runningBuild_));
}

Task<void> CompanionModel::watchBuilds(std::optional<QString> running) {
    for (;;) {
        co_await Clock::current().sleepFor(buildCheckInterval);
        const std::optional<QString> installed = services_.installedBuild();
        if (!installed || (running && *running == *installed))
            continue;
        if (readyForRestart()) {
            // Set now, not when the task first runs: a command arriving in between would be
            // accepted and then lost with this process.
            runtime_.relaunching = true;
            keep(spawn(relaunch()));
            co_return;
        }
    }
}

bool CompanionModel::readyForRestart() const {
    return !busy_ && !runtime_.current && runtime_.deliveries == 0 &&
           runtime_.pendingReplies.empty();
}

Task<void> CompanionModel::relaunch() {
    runtime_.relaunching = true;
    try {
        if (!services_.relaunch)
            throw std::runtime_error("relaunching is not available");
        co_await services_.relaunch();
        qCInfo(connectionLog, "A new build is installed; the companion restarts into it.");
        quit();
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        qCWarning(connectionLog, "Could not start the new build: %s", error.what());
        runtime_.relaunching = false;
        watchForNewBuild();
    }
}

} // namespace nelvo
