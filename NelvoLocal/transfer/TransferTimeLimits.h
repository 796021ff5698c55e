#pragma once

#include "async/Instant.h"
#include "async/TaskHandle.h"

#include <functional>
#include <memory>

namespace nelvo::BlobTransfer {

// Watches one exchange on the project clock and calls `expire` (once, main thread) when nothing
// has moved for idleLimit or it has run for timeout in all. The watch ends with this object.
class TransferTimeLimits {
public:
    explicit TransferTimeLimits(std::function<void()> expire);
    TransferTimeLimits(const TransferTimeLimits&) = delete;
    TransferTimeLimits& operator=(const TransferTimeLimits&) = delete;
    ~TransferTimeLimits();

    // The exchange has moved: the idle limit starts again from now. Main thread.
    void touch();
    bool expired() const;

private:
    // Shared with the watchdog task, which may end after this object.
    struct State {
        Instant started;
        Instant lastActivity;
        bool expired = false;
        std::function<void()> expire;
    };

    std::shared_ptr<State> state_;
    TaskHandle<void> watchdog_;
};

} // namespace nelvo::BlobTransfer
