#pragma once

#include "Completion.h"
#include "Scheduler.h"
#include "Task.h"

#include <QRunnable>
#include <memory>
#include <stop_token>
#include <type_traits>

namespace nelvo {

// Worker threads for blocking work (file operations, digests), kept off the main thread.
class WorkerJobs {
public:
    // Jobs started and not yet handed back to the main thread.
    static int outstanding();

    // Used by runOnWorker: `start` takes ownership of the job; `delivered` is called on the main
    // thread when its result has arrived there.
    static void start(QRunnable* job);
    static void delivered();

    // Main thread, for waits outside any task (tests, one-shot command-line paths): runs the event
    // loop until a job's result has been delivered to it, or some other event came first. A
    // delivery posts nothing further, so a plain wait for more events could outlast it.
    static void awaitDelivery();
};

namespace detail {

template <typename Work> auto invokeWork(Work& work, const std::stop_token& stop) {
    if constexpr (std::is_invocable_v<Work&, std::stop_token>)
        return work(stop);
    else
        return work();
}

template <typename Work>
using WorkResult = decltype(invokeWork(std::declval<Work&>(), std::declval<std::stop_token>()));

template <typename Function> class WorkerJob final : public QRunnable {
public:
    explicit WorkerJob(Function function) : function_(std::move(function)) {}
    void run() override { function_(); }

private:
    Function function_;
};

template <typename Work> Task<WorkResult<Work>> runWork(Work work) {
    using Result = WorkResult<Work>;
    Completion<Result> done;
    auto stop = std::make_shared<std::stop_source>();
    auto job = [work = std::move(work), done, token = stop->get_token()]() mutable {
        Outcome<Result> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                invokeWork(work, token);
                outcome.setValue();
            } else {
                outcome.setValue(invokeWork(work, token));
            }
        } catch (...) {
            outcome.setError(std::current_exception());
        }
        auto result = std::make_shared<Outcome<Result>>(std::move(outcome));
        Scheduler::postToMainThread([done, result] {
            // The awaiting task goes on in this turn of the loop, not one later.
            const Scheduler::ResumeAtEnd resume;
            WorkerJobs::delivered();
            done.settle(std::move(*result));
        });
    };
    WorkerJobs::start(new WorkerJob<decltype(job)>(std::move(job)));
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    auto finished = done.wait(WhenCancelled::stopThenWait, [stop] { stop->request_stop(); });
    co_return co_await finished;
}

} // namespace detail

// Runs `work()` (or `work(stopToken)`) on a worker thread; the awaiting task resumes on the main
// thread with its value or its error. Cancelling the awaiting task requests a stop through the
// token and still waits for the work to end (blocking work cannot be abandoned halfway, and must
// not outlive its caller); the wait then ends with TaskCancelled and the result is discarded.
template <typename Work> Task<detail::WorkResult<Work>> runOnWorker(Work work) {
    return detail::runWork(std::move(work));
}

} // namespace nelvo
