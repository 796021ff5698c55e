#include "LeasedOperation.h"

namespace nelvo::LeasedOperation::detail {

Task<void> sendProgress(Clock& clock, std::shared_ptr<Lease> lease, Duration interval,
                        std::function<Task<bool>()> progress, std::function<void()> expired) {
    const CancellationToken self = co_await currentCancellation();
    while (!self.isCancelled()) {
        try {
            co_await clock.sleepFor(interval);
        } catch (const TaskCancelled&) {
            co_return;
        }
        if (self.isCancelled())
            co_return;
        const Instant sentAt = clock.now();
        bool confirmed = false;
        try {
            confirmed = co_await progress();
        } catch (...) {
            continue; // an unanswered ping only means the lease is not extended
        }
        if (!confirmed) {
            lease->stop();
            expired();
            co_return;
        }
        lease->confirm(sentAt);
    }
}

} // namespace nelvo::LeasedOperation::detail
