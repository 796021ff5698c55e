// Taking a command on from the server and running it to its one reply.
#include "CompanionModel.h"
#include "async/Clock.h"
#include "hub/HubCalls.h"
#include "hub/HubHandlers.h"
#include "session/AcceptedCommands.h"
#include "session/LeasedOperation.h"

#include <QPointer>
#include <chrono>

namespace nelvo {

namespace {

constexpr std::chrono::seconds leaseDuration{30};
// Ids taken on within this of each other reach the settings file in one write. The journal keeps
// each of them across a crash meanwhile, and rewriting the whole map (up to a thousand ids) for
// every command would cost more processor time than the command itself.
constexpr std::chrono::seconds acceptedStorePause{1};
constexpr std::chrono::seconds progressInterval{10};

// Only an answer of true acknowledges: false, none, or any other value leaves the command alone.
Task<bool> acknowledged(std::shared_ptr<HubChannel> hub, Uuid id) {
    // Named, not temporaries inside the co_await: GCC 12 destroys such temporaries twice.
    std::string method = "Accept";
    Json arguments = Json::array({id.text()});
    const Json answer =
        co_await hub_calls::invoke(std::move(hub), std::move(method), std::move(arguments));
    co_return answer.is_boolean() && answer.get<bool>();
}

} // namespace

void CompanionModel::receive(DeviceCommand command, std::shared_ptr<HubChannel> hub) {
    const std::string key = command.id.text();
    if (!hub || hub != runtime_.hub)
        return;
    // One command at a time; a refused one is not remembered, so a later offer can still run it.
    if (runtime_.current)
        return;
    const WallTime now = Clock::current().wallNow();
    if (accepted_commands::remembers(runtime_.accepted, key, now))
        return;
    if (paused_ || runtime_.relaunching || runtime_.ending ||
        runtime_.credentialRotation->rotating())
        return;
    const std::optional<WallTime> expiry = command.expiry();
    if (!expiry || *expiry <= now)
        return;

    runtime_.current = command.id;
    accepted_commands::remember(runtime_.accepted, key, now);
    Completion<void> recorded = recordAccepted(key, now);
    keep(spawn(run(std::move(command), std::move(hub), std::move(recorded))));
}

Completion<void> CompanionModel::recordAccepted(const std::string& id, WallTime at) {
    if (!stored_.journalAccepted(id, at))
        return stored_.storeAcceptedCommands(runtime_.accepted);
    if (!runtime_.acceptedStoreDue) {
        runtime_.acceptedStoreDue = true;
        keep(spawn([self = QPointer(this)]() -> Task<void> {
            co_await Clock::current().sleepFor(acceptedStorePause);
            if (!self)
                co_return;
            self->runtime_.acceptedStoreDue = false;
            self->stored_.storeAcceptedCommands(self->runtime_.accepted);
        }));
    }
    Completion<void> recorded;
    recorded.succeed();
    return recorded;
}

void CompanionModel::cancel(const QString& id) {
    const std::optional<Uuid> named = Uuid::parse(id.toStdString());
    if (!named || named != runtime_.current)
        return;
    cancelCurrentCommand();
}

Task<void> CompanionModel::run(DeviceCommand command, std::shared_ptr<HubChannel> hub,
                               Completion<void> recorded) {
    const CancellationToken self = co_await currentCancellation();
    // The lease counts from here, so the time the acknowledgement takes is part of it.
    const Instant acceptedOn = Clock::current().now();
    const auto cancellation = std::make_shared<CommandCancellation>();
    runtime_.operationCancellation = cancellation;

    bool accepted = false;
    try {
        accepted = co_await acknowledged(hub, command.id);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Not acknowledged: the server has not given the command to this device.
    }
    if (accepted) {
        // A command that runs before its id is recorded could run again after a crash.
        co_await recorded;
    }
    if (!accepted || runtime_.hub != hub || paused_) {
        runtime_.operationCancellation.reset();
        runtime_.current.reset();
        co_return;
    }

    setBusy(true);
    if (runtime_.ending)
        cancellation->cancel();
    std::function<Task<bool>()> progress = [hub, id = command.id] {
        return hub_calls::invoke(hub, "Progress", Json::array({id.text()}), &hub_handlers::boolean);
    };
    std::function<Task<FileResult>()> operation = [this, command, cancellation] {
        return perform(command, cancellation);
    };
    const TaskHandle<FileResult> task = spawn(LeasedOperation::run(
        acceptedOn, cancellation, leaseDuration, progressInterval, progress, operation));
    runtime_.commandTask = task;

    FileReply reply{.id = command.id};
    try {
        reply.result = co_await task.value();
        reply.success = true;
    } catch (...) {
        // The model is going away: nothing of it may be touched any more.
        if (self.isCancelled())
            throw;
        reply.error = std::string(FileFailure::of(std::current_exception()).rawValue());
    }

    setBusy(false);
    runtime_.commandTask.reset();
    runtime_.operationCancellation.reset();
    runtime_.current.reset();
    co_await deliver(std::move(reply), hub);
    // A rotation asked for while the command ran can take place now.
    co_await handleRotation(false, hub);
}

} // namespace nelvo
