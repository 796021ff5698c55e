#pragma once

#include "CancellationToken.h"
#include "Outcome.h"

#include <coroutine>
#include <utility>

namespace nelvo {

template <typename T = void> class Task;

namespace detail {

class PromiseBase {
public:
    const CancellationToken& cancellation() const { return cancellation_; }

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            auto continuation = self.promise().continuation_;
            return continuation ? continuation : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    // Set by whoever starts the coroutine: it runs as part of that task.
    CancellationToken cancellation_;
    std::coroutine_handle<> continuation_;
};

template <typename T> class PromiseStorage : public PromiseBase {
public:
    void unhandled_exception() noexcept { outcome_.setError(std::current_exception()); }
    Outcome<T> outcome_;
};

template <typename T> class TaskPromise : public PromiseStorage<T> {
public:
    Task<T> get_return_object();
    template <typename Value = T> void return_value(Value&& value) {
        this->outcome_.setValue(std::forward<Value>(value));
    }
};

template <> class TaskPromise<void> : public PromiseStorage<void> {
public:
    Task<void> get_return_object();
    void return_void() { outcome_.setValue(); }
};

} // namespace detail

// A coroutine on the main thread. It starts when it is awaited and then runs as part of the
// awaiting task: the same cancellation reaches every wait inside it. To run it as a task of its
// own, pass it to spawn() (TaskHandle.h).
template <typename T> class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;
    using value_type = T;

    Task(Task&& other) noexcept : coroutine_(std::exchange(other.coroutine_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (coroutine_)
                coroutine_.destroy();
            coroutine_ = std::exchange(other.coroutine_, {});
        }
        return *this;
    }
    ~Task() {
        if (coroutine_)
            coroutine_.destroy();
    }

    class Awaiter {
    public:
        explicit Awaiter(Handle coroutine) : coroutine_(coroutine) {}
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> awaiting) noexcept {
            coroutine_.promise().cancellation_ = awaiting.promise().cancellation();
            coroutine_.promise().continuation_ = awaiting;
            return coroutine_;
        }
        T await_resume() { return coroutine_.promise().outcome_.take(); }

    private:
        Handle coroutine_;
    };

    Awaiter operator co_await() && noexcept { return Awaiter(coroutine_); }

private:
    friend class detail::TaskPromise<T>;
    explicit Task(Handle coroutine) : coroutine_(coroutine) {}
    Handle coroutine_;
};

namespace detail {
template <typename T> Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(Task<T>::Handle::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(Task<void>::Handle::from_promise(*this));
}

struct CurrentCancellation {
    bool await_ready() const noexcept { return false; }
    template <typename Promise> bool await_suspend(std::coroutine_handle<Promise> coroutine) {
        token = coroutine.promise().cancellation();
        return false;
    }
    CancellationToken await_resume() { return token; }
    CancellationToken token;
};

struct CheckCancellation : CurrentCancellation {
    void await_resume() { token.throwIfCancelled(); }
};
} // namespace detail

// `co_await currentCancellation()` gives the running task's token (without suspending), for
// registering a cancellation handler or asking whether the task was cancelled.
inline detail::CurrentCancellation currentCancellation() {
    return {};
}
// `co_await checkCancellation()` throws TaskCancelled if the running task was cancelled.
inline detail::CheckCancellation checkCancellation() {
    return {};
}

} // namespace nelvo
