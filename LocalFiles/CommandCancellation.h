#pragma once

#include "FileFailure.h"

#include <mutex>
#include <utility>

namespace nelvo {

// The per-command stop flag shared by everyone involved in one command. Once set it stays set.
class CommandCancellation {
public:
    void cancel() {
        const std::lock_guard guard(lock_);
        cancelled_ = true;
    }

    bool isCancelled() const {
        const std::lock_guard guard(lock_);
        return cancelled_;
    }

    // Throws cancelled once the flag is set.
    void check() const {
        if (isCancelled())
            throw FileFailure(FileFailure::cancelled);
    }

    // Runs the body with the lock held, so a concurrent cancel either lands before the body starts
    // (and the body never runs) or waits until it has finished.
    template <typename Body> auto commit(Body&& body) -> decltype(std::forward<Body>(body)()) {
        const std::lock_guard guard(lock_);
        if (cancelled_)
            throw FileFailure(FileFailure::cancelled);
        return std::forward<Body>(body)();
    }

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
};

} // namespace nelvo
