#pragma once

#include "CancellationToken.h"
#include "Errors.h"
#include "Outcome.h"
#include "Scheduler.h"

#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>

namespace nelvo {

// What a wait does when its task is cancelled while it waits.
enum class WhenCancelled {
    // End the wait at once with TaskCancelled; a result arriving later is discarded.
    endWait,
    // Call the stop action, keep waiting until the result arrives, discard it and end with
    // TaskCancelled. For work that must not outlive its waiter (a network reply, a worker job).
    stopThenWait,
    // Wait for the result whatever happens to the task.
    ignore,
};

// A result that arrives once, later: the building block of every wait. The first `succeed` or
// `fail` decides; later ones are ignored. One task may wait on it. Copies share the result.
// Main thread only; other threads hand results over with Scheduler::postToMainThread.
template <typename T> class Completion {
    struct State {
        detail::Outcome<T> outcome;
        std::coroutine_handle<> waiter;
    };

public:
    Completion() : state_(std::make_shared<State>()) {}

    bool isSettled() const { return state_->outcome.isSet(); }

    template <typename... Args> bool succeed(Args&&... args) const {
        if (isSettled())
            return false;
        state_->outcome.setValue(std::forward<Args>(args)...);
        wake();
        return true;
    }
    bool fail(std::exception_ptr error) const {
        if (isSettled())
            return false;
        state_->outcome.setError(std::move(error));
        wake();
        return true;
    }
    template <std::derived_from<std::exception> Error> bool fail(Error error) const {
        return fail(std::make_exception_ptr(std::move(error)));
    }
    bool settle(detail::Outcome<T> outcome) const {
        if (isSettled() || !outcome.isSet())
            return false;
        state_->outcome = std::move(outcome);
        wake();
        return true;
    }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, WhenCancelled policy, std::function<void()> stop)
            : state_(std::move(state)), policy_(policy), stop_(std::move(stop)) {}

        bool await_ready() const noexcept { return false; }

        template <typename Promise> bool await_suspend(std::coroutine_handle<Promise> coroutine) {
            const CancellationToken& token = coroutine.promise().cancellation();
            if (policy_ != WhenCancelled::ignore && token.isCancelled()) {
                cancelled_ = true;
                if (policy_ == WhenCancelled::endWait)
                    return false;
                if (stop_)
                    stop_();
            }
            if (state_->outcome.isSet())
                return false;
            state_->waiter = coroutine;
            if (policy_ != WhenCancelled::ignore && !cancelled_)
                registration_ = token.onCancel([this] { cancelledWhileWaiting(); });
            return true;
        }

        T await_resume() {
            registration_.reset();
            if (cancelled_)
                throw TaskCancelled();
            return state_->outcome.take();
        }

    private:
        void cancelledWhileWaiting() {
            if (policy_ == WhenCancelled::endWait) {
                // Only if the result has not already claimed the waiter: the first one decides.
                if (auto waiter = std::exchange(state_->waiter, {})) {
                    cancelled_ = true;
                    Scheduler::resumeLater(waiter);
                }
            } else if (!state_->outcome.isSet()) {
                cancelled_ = true;
                if (stop_)
                    stop_();
            }
        }

        std::shared_ptr<State> state_;
        WhenCancelled policy_;
        std::function<void()> stop_;
        CancellationToken::Registration registration_;
        bool cancelled_ = false;
    };

    Awaiter operator co_await() const { return wait(WhenCancelled::endWait); }
    Awaiter wait(WhenCancelled policy) const { return Awaiter(state_, policy, {}); }
    Awaiter wait(WhenCancelled policy, std::function<void()> stop) const {
        return Awaiter(state_, policy, std::move(stop));
    }

private:
    void wake() const {
        if (auto waiter = std::exchange(state_->waiter, {}))
            Scheduler::resumeLater(waiter);
    }

    std::shared_ptr<State> state_;
};

} // namespace nelvo
