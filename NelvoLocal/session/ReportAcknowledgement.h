#pragma once

#include "async/Clock.h"
#include "async/Completion.h"
#include "async/Errors.h"
#include "async/TaskHandle.h"

#include <QScopeGuard>
#include <functional>

namespace nelvo::ReportAcknowledgement {

namespace detail {

template <typename T> Task<void> answer(std::function<Task<T>()> send, Completion<T> first) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await send();
            first.succeed();
        } else {
            first.succeed(co_await send());
        }
    } catch (...) {
        first.fail(std::current_exception());
    }
}

template <typename T> Task<void> timeLimit(Clock& clock, Duration timeout, Completion<T> first) {
    co_await clock.sleepFor(timeout);
    first.fail(TimedOut());
}

} // namespace detail

// Runs `send` and returns its value or rethrows its error, unless `timeout` passes first (TimedOut)
// or the calling task is cancelled first (TaskCancelled). Whatever comes first decides; the other
// side is cancelled and anything arriving later is discarded. Main thread.
template <typename T> Task<T> wait(Duration timeout, std::function<Task<T>()> send) {
    const Completion<T> first;
    const auto sender = spawn(detail::answer<T>(std::move(send), first));
    const auto timer = spawn(detail::timeLimit<T>(Clock::current(), timeout, first));
    const auto cancelBoth = qScopeGuard([&] {
        sender.cancel();
        timer.cancel();
    });
    co_return co_await first;
}

} // namespace nelvo::ReportAcknowledgement
