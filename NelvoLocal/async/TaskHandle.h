#pragma once

#include "Completion.h"
#include "Scheduler.h"
#include "Task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace nelvo {

namespace detail {

template <typename T> struct TaskState {
    CancellationToken cancellation = CancellationToken::create();
    Outcome<T> outcome;
    // Keyed, so that a wait that ends before the task can take its callback back.
    std::map<std::uint64_t, std::function<void()>> finishedCallbacks;
    std::uint64_t nextCallback = 0;

    std::uint64_t addFinishedCallback(std::function<void()> callback) {
        finishedCallbacks.emplace(nextCallback, std::move(callback));
        return nextCallback++;
    }

    void finish() {
        auto callbacks = std::move(finishedCallbacks);
        finishedCallbacks.clear();
        for (auto& [key, callback] : callbacks)
            callback();
    }
};

// The frame that carries a spawned task: it owns the body, stores the outcome, then frees itself.
struct Driver {
    struct promise_type {
        const CancellationToken& cancellation() const { return cancellation_; }
        Driver get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept { std::terminate(); }
        CancellationToken cancellation_;
    };
    std::coroutine_handle<promise_type> coroutine;
};

template <typename T, typename Body> Driver drive(Body body, std::shared_ptr<TaskState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body();
            state->outcome.setValue();
        } else {
            state->outcome.setValue(co_await body());
        }
    } catch (...) {
        state->outcome.setError(std::current_exception());
    }
    state->finish();
}

template <typename T> Task<T> awaitTask(std::shared_ptr<TaskState<T>> state, WhenCancelled policy) {
    if (!state->outcome.isSet()) {
        Completion<void> finished;
        const auto key = state->addFinishedCallback([finished] { finished.succeed(); });
        try {
            co_await finished.wait(policy);
        } catch (...) {
            // The wait ended first (its own task was cancelled, say by a time limit): a task
            // awaited this way again and again must not collect one callback per wait.
            state->finishedCallbacks.erase(key);
            throw;
        }
    }
    co_return state->outcome.get();
}

} // namespace detail

// A task started with spawn(). Copies refer to the same task. Dropping every handle neither
// cancels nor stops the task: it runs to its end, like a detached task.
template <typename T> class TaskHandle {
public:
    explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

    void cancel() const { state_->cancellation.cancel(); }
    bool isCancelled() const { return state_->cancellation.isCancelled(); }
    bool isFinished() const { return state_->outcome.isSet(); }

    // The task's value, or its error rethrown. Cancelling the waiting task ends this wait with
    // TaskCancelled and leaves the awaited task running.
    Task<T> value() const { return detail::awaitTask(state_, WhenCancelled::endWait); }
    // Like value(), but waits for the end whatever happens to the waiting task: for a caller that
    // cancels the awaited task itself and must not go on before it has ended.
    Task<T> join() const { return detail::awaitTask(state_, WhenCancelled::ignore); }

    // Only once finished: the value, or the error rethrown.
    T result() const { return state_->outcome.get(); }
    // Runs `callback` when the task has ended (at once if it already has).
    void onFinished(std::function<void()> callback) const {
        if (isFinished())
            callback();
        else
            state_->addFinishedCallback(std::move(callback));
    }
    // Callbacks and waits still waiting for the end: a wait that ended early leaves none.
    std::size_t pendingCallbacks() const { return state_->finishedCallbacks.size(); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts `body()` (a callable returning a Task) as a task of its own with a fresh cancellation
// token, on the next turn of the main event loop. The callable is kept alive until the task ends,
// so a coroutine lambda may capture what it needs.
template <typename Body>
requires std::is_invocable_v<Body&>
auto spawn(Body body) {
    using T = typename std::invoke_result_t<Body&>::value_type;
    auto state = std::make_shared<detail::TaskState<T>>();
    auto driver = detail::drive<T>(std::move(body), state);
    driver.coroutine.promise().cancellation_ = state->cancellation;
    Scheduler::resumeLater(driver.coroutine);
    return TaskHandle<T>(std::move(state));
}

template <typename T> TaskHandle<T> spawn(Task<T> task) {
    return spawn([task = std::move(task)]() mutable { return std::move(task); });
}

} // namespace nelvo
