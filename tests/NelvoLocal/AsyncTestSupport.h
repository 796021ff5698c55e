#pragma once

#include "FileFailure.h"
#include "async/Async.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace nelvo::testing_support {

enum class Answer { confirm, deny, fail };

// One progress ping that takes `roundTrip` to be answered.
inline Task<bool> ping(Duration roundTrip, Answer answer) {
    co_await Clock::current().sleepFor(roundTrip);
    if (answer == Answer::fail)
        throw std::runtime_error("the hub did not answer");
    co_return answer == Answer::confirm;
}

// Works for `length`, then yields 42; notes when its wait was cancelled.
inline Task<int> sleepingOperation(Duration length, std::optional<Instant>* cancelledAt) {
    try {
        co_await Clock::current().sleepFor(length);
    } catch (const TaskCancelled&) {
        if (cancelledAt)
            *cancelledAt = Clock::current().now();
        throw;
    }
    co_return 42;
}

// A wait that cancellation cannot cut short, like blocking work between its check points.
inline Task<void> uncancellableSleep(Duration length) {
    Completion<void> done;
    spawn([done, length]() -> Task<void> {
        co_await Clock::current().sleepFor(length);
        done.succeed();
    });
    co_await done.wait(WhenCancelled::ignore);
}

// Either kind of cancellation a command can end with.
inline bool isCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        return true;
    } catch (const FileFailure& failure) {
        return failure.kind() == FileFailure::cancelled;
    } catch (...) {
        return false;
    }
}

template <typename T> std::exception_ptr errorOf(const TaskHandle<T>& task) {
    try {
        waitFor(task);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace nelvo::testing_support
