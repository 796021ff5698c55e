#pragma once

#include "CommandCancellation.h"
#include "Lease.h"
#include "async/Clock.h"
#include "async/TaskHandle.h"

#include <functional>
#include <memory>

namespace nelvo::LeasedOperation {

namespace detail {

Task<void> sendProgress(Clock& clock, std::shared_ptr<Lease> lease, Duration interval,
                        std::function<Task<bool>()> progress, std::function<void()> expired);

template <typename T>
Task<T> operationUnlessCancelled(std::shared_ptr<CommandCancellation> cancellation,
                                 std::function<Task<T>()> operation) {
    cancellation->check();
    co_return co_await operation();
}

} // namespace detail

// Runs `operation` under a lease that counts from `acceptedOn` and lasts `leaseDuration`. Every
// `progressInterval` a progress ping goes out: true extends the lease from the ping's sending
// instant, false ends it at once, a failure leaves it as it is. When the lease ends, or the
// calling task is cancelled, the command's flag is set and the operation's task is cancelled;
// the call then ends with `cancelled` whatever the operation still produced or failed with. The
// errors of an operation nobody stopped pass through unchanged. Main thread.
template <typename T>
Task<T> run(Instant acceptedOn, std::shared_ptr<CommandCancellation> cancellation,
            Duration leaseDuration, Duration progressInterval, std::function<Task<bool>()> progress,
            std::function<Task<T>()> operation) {
    Clock& clock = Clock::current();
    if (clock.now() >= acceptedOn + leaseDuration) {
        cancellation->cancel();
        throw FileFailure(FileFailure::cancelled);
    }

    const auto operationTask =
        spawn(detail::operationUnlessCancelled<T>(cancellation, std::move(operation)));
    const std::function<void()> expired = [cancellation, operationTask] {
        cancellation->cancel();
        operationTask.cancel();
    };
    const auto lease = Lease::start(clock, acceptedOn, leaseDuration, expired);
    const auto progressTask =
        spawn(detail::sendProgress(clock, lease, progressInterval, std::move(progress), expired));

    ::nelvo::detail::Outcome<T> outcome;
    {
        const CancellationToken caller = co_await currentCancellation();
        const auto handler = caller.onCancel(expired);
        // join(): the operation must have ended before this returns, whatever cancelled it.
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operationTask.join();
                outcome.setValue();
            } else {
                outcome.setValue(co_await operationTask.join());
            }
        } catch (...) {
            outcome.setError(std::current_exception());
        }
    }
    // Once stopped, whatever the operation produced or failed with is a consequence of the stop
    // (a shell command's service, for one, can only say its connection went away): the server
    // hears `cancelled`, whose text tells the user to check what changed before it stopped.
    if (cancellation->isCancelled())
        outcome.setError(std::make_exception_ptr(FileFailure(FileFailure::cancelled)));
    progressTask.cancel();
    lease->stop();
    co_return outcome.take();
}

} // namespace nelvo::LeasedOperation
