#pragma once

#include "Scheduler.h"
#include "TaskHandle.h"
#include "Worker.h"

#include <QCoreApplication>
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

// Runs every coroutine that is ready (and waits for worker jobs out) until nothing is left to run,
// without waiting for time to pass. Cancelled tasks finish their unwinding here.
inline void settleTasks() {
    while (!Scheduler::isIdle() || WorkerJobs::outstanding() > 0) {
        if (WorkerJobs::outstanding() > 0)
            WorkerJobs::awaitDelivery();
        else
            QCoreApplication::processEvents();
    }
}

} // namespace nelvo
