// Replies to the server: delivered now, or queued until the next connection.
#include "CompanionModel.h"
#include "hub/HubCalls.h"
#include "session/ReportAcknowledgement.h"

#include <chrono>

namespace nelvo {

namespace {

// The server answers a "Complete" within this, whatever the network does.
constexpr std::chrono::seconds completeLimit{5};
constexpr std::string_view completeSource = "complete";

} // namespace

Task<void> CompanionModel::deliver(FileReply reply, std::shared_ptr<HubChannel> hub) {
    ++runtime_.deliveries;
    const bool done = co_await complete(reply, hub);
    --runtime_.deliveries;
    if (!done)
        runtime_.pendingReplies.push(std::move(reply));
}

Task<bool> CompanionModel::complete(const FileReply& reply, std::shared_ptr<HubChannel> hub) {
    if (runtime_.hub != hub || !online_)
        co_return false;
    std::function<Task<Json>()> send = [hub, arguments = Json::array({toJson(reply)})] {
        return hub_calls::invoke(hub, "Complete", arguments);
    };
    try {
        co_await ReportAcknowledgement::wait(completeLimit, std::move(send));
    } catch (const TaskCancelled&) {
        throw;
    } catch (const HubServerError&) {
        // The server read the reply and refused it: sending it again would be refused again.
        co_return true;
    } catch (...) {
        reportFailed(std::current_exception(), completeSource, hub);
        co_return false;
    }
    co_return true;
}

Task<void> CompanionModel::flushReplies(std::shared_ptr<HubChannel> hub) {
    // Taken first: a reply that fails again queues behind those that arrived meanwhile.
    for (FileReply& reply : runtime_.pendingReplies.takeAll())
        co_await deliver(std::move(reply), hub);
}

} // namespace nelvo
