// Reports to the server, their failures, and the credential rotation that a report's answer may
// ask for.
#include "CompanionModel.h"
#include "async/Errors.h"
#include "hub/HubFailure.h"
#include "session/HubExchanges.h"

namespace nelvo {

namespace {

constexpr std::string_view folderChangeSource = "folderChange";
constexpr std::string_view rotationSource = "rotation";

} // namespace

DeviceReport CompanionModel::currentReport(std::optional<ReportRecovery> recovery) const {
    DeviceReport report{
        .name = DeviceReport::reportedName(services_.computerName().toStdString()),
        .paused = paused_,
        .recovery = std::move(recovery),
    };
    for (const ApprovedFolder& folder : folders_) {
        report.folders.push_back({
            .id = folder.id,
            .name = folder.name.toStdString(),
            .writable = folder.writable,
            .commandsAllowed =
                folder.commands.value_or(false) && folder.writable && commandsAvailable_,
        });
    }
    return report;
}

Task<DeviceWelcome> CompanionModel::report(std::shared_ptr<HubChannel> hub,
                                           std::optional<ReportRecovery> recovery) {
    // Built now, not when the task first runs: each change reports the state it made.
    return hub_exchanges::report(std::move(hub), currentReport(std::move(recovery)));
}

void CompanionModel::reportChanges() {
    std::shared_ptr<HubChannel> hub = runtime_.hub;
    if (!hub)
        return; // the next handshake carries the new state
    auto sending = std::make_shared<Task<DeviceWelcome>>(report(hub, std::nullopt));
    keep(spawn([this, hub, sending]() -> Task<void> {
        DeviceWelcome welcome;
        try {
            welcome = co_await std::move(*sending);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            reportFailed(std::current_exception(), folderChangeSource, hub);
            co_return;
        }
        // Queued commands arrive with the session's own handshake; only the rotation request
        // counts here.
        co_await handleRotation(welcome.rotateCredential, hub);
    }));
}

void CompanionModel::reportFailed(std::exception_ptr error, std::string_view source,
                                  const std::shared_ptr<HubChannel>& hub) {
    if (runtime_.hub != hub)
        return; // a session that is already over
    setOnline(false);
    recordReportFailure(error, source);
    if (runtime_.reportFailure)
        runtime_.reportFailure(classifyHubFailure(error));
}

void CompanionModel::recordReportFailure(std::exception_ptr error, std::string_view source) {
    runtime_.pendingRecovery.record(error, source);
}

Task<bool> CompanionModel::handleRotation(bool requested, std::shared_ptr<HubChannel> hub) {
    if (runtime_.hub != hub || !runtime_.connection)
        co_return false;
    const Connection began = *runtime_.connection;
    // The gate in use now: a stopped hub replaces it, and this call finishes with the old one.
    const std::shared_ptr<CredentialRotation> gate = runtime_.credentialRotation;
    std::function<Task<bool>()> run = [this, hub, began] { return rotate(hub, began); };
    co_return co_await gate->handle(requested, runtime_.current.has_value(), std::move(run));
}

Task<bool> CompanionModel::rotate(std::shared_ptr<HubChannel> hub, Connection began) {
    std::string token;
    try {
        token = co_await hub_exchanges::rotateCredential(hub);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        reportFailed(std::current_exception(), rotationSource, hub);
        co_return false;
    }
    // A late answer: the session ended, or the user paired again meanwhile.
    if (runtime_.hub != hub || !runtime_.connection || runtime_.connection->token != began.token)
        co_return false;
    const Connection renewed{.baseURL = began.baseURL, .token = QString::fromStdString(token)};
    try {
        co_await services_.saveConnection(renewed);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        co_return false; // the old token stays in use and the request pending
    }
    runtime_.connection = renewed;
    // The stored token changed, so the session's close is not a failure to record.
    hub->stop();
    if (runtime_.hub == hub)
        runtime_.hub.reset();
    co_return true;
}

} // namespace nelvo
