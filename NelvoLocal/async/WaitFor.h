#pragma once

#include "TaskHandle.h"

#include <QEventLoop>

namespace nelvo {

// Runs the main event loop until the task has ended, then returns its value or rethrows its error.
// For tests and one-shot command-line paths; never call it from inside a coroutine.
template <typename T> T waitFor(const TaskHandle<T>& task) {
    if (!task.isFinished()) {
        QEventLoop loop;
        task.onFinished([&loop] { loop.quit(); });
        loop.exec();
    }
    return task.result();
}

template <typename Body>
requires std::is_invocable_v<Body&>
auto waitFor(Body body) {
    return waitFor(spawn(std::move(body)));
}

} // namespace nelvo
