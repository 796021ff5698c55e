// The end of the device's life: unpairing with the server and forgetting the credential.
#include "CompanionModel.h"
#include "hub/HubCalls.h"
#include "session/ReportAcknowledgement.h"

namespace nelvo {

namespace {

// The server confirms "Unpair" within this, or the device stays paired.
constexpr std::chrono::seconds unpairLimit{5};

} // namespace

Task<void> CompanionModel::disconnect() {
    if (runtime_.ending)
        co_return;
    runtime_.ending = true;
    cancelCurrentCommand();
    const std::shared_ptr<HubChannel> hub = runtime_.hub;
    if (hub) {
        try {
            std::function<Task<Json>()> unpair = [hub] {
                return hub_calls::invoke(hub, "Unpair", Json::array());
            };
            co_await ReportAcknowledgement::wait<Json>(unpairLimit, std::move(unpair));
            forget();
            co_return;
        } catch (const TaskCancelled&) {
            runtime_.ending = false;
            throw;
        } catch (const std::exception&) {
        }
    }
    runtime_.ending = false;
    // Only the session that failed to unpair ends; a newer one is left alone.
    if (hub && hub == runtime_.hub && runtime_.reportFailure)
        runtime_.reportFailure(HubFailure::transport);
    setPaused(true);
    setStatus(Status::disconnectFailed);
}

void CompanionModel::forget() {
    runtime_.ending = true;
    stopHub();
    runtime_.connection.reset();
    runtime_.pendingRecovery = {};
    setPaired(false);
    runtime_.pendingReplies.clear();
    if (services_.loginItem)
        services_.loginItem->setEnabled(false);
    // The process ends only once the credential is gone: quitting first could leave it stored.
    keep(spawn([this]() -> Task<void> {
        if (services_.deleteConnection)
            co_await services_.deleteConnection();
        quit();
    }));
}

} // namespace nelvo
