// The connection loop: one hub session at a time, its handshake and heartbeat, and reconnecting
// with back-off after a failure.
#include "CompanionModel.h"
#include "async/Errors.h"
#include "hub/HubCalls.h"
#include "hub/HubErrors.h"
#include "hub/HubHandlers.h"
#include "session/FailureChannel.h"
#include "session/RetryDelay.h"

#include <QPointer>
#include <QScopeGuard>

namespace nelvo {

namespace {

constexpr Duration heartbeatInterval = std::chrono::seconds(45);
// How often a refused loop looks whether the pairing that may replace its credential has ended.
constexpr Duration pairingPoll = std::chrono::milliseconds(500);

constexpr std::string_view handshakeSource = "handshake";
constexpr std::string_view heartbeatSource = "heartbeat";
constexpr std::string_view socketClosedSource = "socketClosed";

} // namespace

void CompanionModel::start() {
    if (runtime_.hubTask)
        runtime_.hubTask->cancel();
    runtime_.generation = Uuid::random();
    // The task may first run after the model is gone: it must not reach it through `this`.
    runtime_.hubTask =
        spawn([self = QPointer(this), generation = runtime_.generation]() -> Task<void> {
            if (self)
                co_await self->maintain(generation);
        });
}

void CompanionModel::stopHub() {
    cancelCurrentCommand();
    runtime_.credentialRotation = std::make_shared<CredentialRotation>();
    runtime_.generation = Uuid::random();
    if (runtime_.hubTask) {
        runtime_.hubTask->cancel();
        runtime_.hubTask.reset();
    }
    // Cleared first: the close this causes is then no session's failure to record.
    if (const std::shared_ptr<HubChannel> hub = std::exchange(runtime_.hub, nullptr))
        hub->stop();
    setOnline(false);
}

Task<void> CompanionModel::maintain(Uuid generation) {
    const QPointer<CompanionModel> self(this);
    const CancellationToken cancellation = co_await currentCancellation();
    const auto stale = [&] {
        return !self || cancellation.isCancelled() || runtime_.generation != generation;
    };
    RetryDelay delay(random_);
    while (!stale() && runtime_.connection) {
        runtime_.pendingRecovery.countAttempt();
        const std::optional<HubFailure> failure =
            co_await connect(*runtime_.connection, generation);
        if (stale())
            co_return;
        if (!failure) {
            // A rotation or a stale session: reconnect at once.
            setOnline(false);
            setStatus(Status::offline);
            delay.reset();
            continue;
        }
        switch (*failure) {
        case HubFailure::unauthorized:
            co_await forgetOncePairingEnds(generation);
            co_return;
        case HubFailure::upgradeRequired:
            setOnline(false);
            setStatus(Status::updateRequired);
            co_return; // no retry until the next start
        case HubFailure::transport: {
            // The close handling has cleared `online` for a session that broke, so the running
            // delay carries over; only a failure found while still online starts afresh.
            const Duration wait = delay.nextWait(online_);
            setOnline(false);
            co_await Clock::current().sleepFor(wait);
            if (stale())
                co_return;
            setOnline(false);
            setStatus(Status::offline);
            break;
        }
        }
    }
}

Task<void> CompanionModel::forgetOncePairingEnds(Uuid generation) {
    const QPointer<CompanionModel> self(this);
    // A pairing that ends well starts a loop of its own, and this one finds itself stale.
    while (connecting_ || runtime_.pendingCode) {
        co_await Clock::current().sleepFor(pairingPoll);
        if (!self)
            co_return;
    }
    if (runtime_.generation != generation || runtime_.ending)
        co_return;
    runtime_.ending = true;
    forget();
}

Task<std::optional<HubFailure>> CompanionModel::connect(Connection connection, Uuid generation) {
    const QPointer<CompanionModel> self(this);
    const std::shared_ptr<HubClient> hub = services_.buildHub(connection);
    const FailureChannel failures;
    hub->onClosed([self, weakHub = std::weak_ptr<HubClient>(hub), credential = connection.token,
                   failures](std::exception_ptr) {
        if (const std::shared_ptr<HubClient> closed = weakHub.lock(); self && closed)
            self->connectionClosed(closed, credential);
        failures.close();
    });
    handleServerCalls(hub);
    // However the session ends, also when its task is cancelled. Cleared right after the stop: by
    // the time the close is reported the connection is no longer the model's, so a close the
    // session made itself is not recorded as a failure.
    const auto endSession = qScopeGuard([&] {
        hub->stop();
        if (self && runtime_.hub == hub)
            runtime_.hub.reset();
    });

    try {
        co_await hub_calls::start(hub);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        // Not yet the model's hub, so nothing is recorded.
        co_return classifyHubFailure(std::current_exception());
    }
    if (!self || runtime_.generation != generation)
        co_return std::nullopt;
    runtime_.hub = hub;
    runtime_.reportFailure = [failures](HubFailure failure) { failures.put(failure); };

    const std::optional<ReportRecovery> sent = runtime_.pendingRecovery.pending();
    DeviceWelcome welcome;
    try {
        welcome = co_await report(hub, sent);
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && runtime_.hub == hub)
            recordReportFailure(error, handshakeSource);
        co_return classifyHubFailure(error);
    }
    if (!self || runtime_.hub != hub || runtime_.generation != generation)
        co_return std::nullopt;
    runtime_.pendingRecovery.acknowledge(sent);
    setOnline(true);
    setStatus(paused_ ? Status::paused : Status::connected);

    // A new credential at the handshake: the loop reconnects with it at once.
    if (co_await handleRotation(welcome.rotateCredential, hub))
        co_return std::nullopt;
    if (!self)
        co_return std::nullopt;
    co_await flushReplies(hub);
    if (!self)
        co_return std::nullopt;
    // Replies the server is still owed go before the commands it queued meanwhile.
    if (online_ && runtime_.hub == hub)
        for (DeviceCommand& command : welcome.queued)
            receive(std::move(command), hub);

    const TaskHandle<void> beating = spawn([self, hub]() -> Task<void> {
        if (self)
            co_await self->heartbeat(hub);
    });
    const auto stopBeating = qScopeGuard([&] { beating.cancel(); });
    const std::optional<HubFailure> failure = co_await failures;
    // Closed without a failure: the connection went away.
    co_return failure.value_or(HubFailure::transport);
}

void CompanionModel::handleServerCalls(const std::shared_ptr<HubClient>& hub) {
    using namespace hub_handlers;
    // Weak both ways: the connection owns these handlers, and the model may go first.
    const QPointer<CompanionModel> self(this);
    const std::weak_ptr<HubClient> weakHub = hub;
    hub->on(
        "Command",
        withArgument<DeviceCommand>(deviceCommandFromJson, [self, weakHub](DeviceCommand command) {
            if (const std::shared_ptr<HubClient> from = weakHub.lock(); self && from)
                self->receive(std::move(command), from);
        }));
    hub->on("Cancel", withArgument<std::string>(text, [self](std::string id) {
                if (self)
                    self->cancel(QString::fromStdString(id));
            }));
    hub->on("Revoked", withoutArguments([self] {
                if (self)
                    self->revoked();
            }));
}

void CompanionModel::revoked() {
    // A pairing under way replaces the revoked credential; forgetting now would undo it.
    if (runtime_.pendingCode || connecting_ || runtime_.ending)
        return;
    runtime_.ending = true;
    forget();
}

Task<void> CompanionModel::heartbeat(std::shared_ptr<HubClient> hub) {
    const QPointer<CompanionModel> self(this);
    for (;;) {
        co_await Clock::current().sleepFor(heartbeatInterval);
        if (!self)
            co_return;
        DeviceWelcome welcome;
        try {
            welcome = co_await report(hub, std::nullopt);
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            if (self)
                reportFailed(std::current_exception(), heartbeatSource, hub);
            co_return;
        }
        if (!self || runtime_.hub != hub)
            co_return;
        if (co_await handleRotation(welcome.rotateCredential, hub) || !self)
            co_return;
        for (DeviceCommand& command : welcome.queued)
            receive(std::move(command), hub);
    }
}

void CompanionModel::connectionClosed(const std::shared_ptr<HubChannel>& hub,
                                      const QString& credential) {
    if (runtime_.hub != hub)
        return;
    // A rotation (the token changed), forgetting or a relaunch closes on purpose.
    if (online_ && !runtime_.ending && !runtime_.relaunching && runtime_.connection &&
        runtime_.connection->token == credential)
        recordReportFailure(std::make_exception_ptr(
                                HubFailureError(HubFailure::transport, "The connection closed")),
                            socketClosedSource);
    setOnline(false);
    cancelCurrentCommand();
    runtime_.hub.reset();
}

} // namespace nelvo
