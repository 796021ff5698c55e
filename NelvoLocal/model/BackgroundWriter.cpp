#include "BackgroundWriter.h"

#include "async/Async.h"

#include <condition_variable>
#include <mutex>

namespace nelvo {

namespace {

void writeQuietly(const BackgroundWriter::Job& job) {
    try {
        job();
    } catch (...) {
        // A failed write is not the waiters' failure: they go on with the value in memory.
    }
}

void settle(std::vector<Completion<void>> written) {
    for (const Completion<void>& completion : written)
        completion.succeed();
}

} // namespace

struct BackgroundWriter::Shared {
    // Main thread only.
    Job pending;
    std::vector<Completion<void>> waiting;
    bool taskRunning = false;
    bool closed = false;
    // Set from the main thread, cleared by the worker once its write has ended.
    std::mutex mutex;
    std::condition_variable finished;
    bool writing = false;
};

BackgroundWriter::BackgroundWriter() : shared_(std::make_shared<Shared>()) {}

BackgroundWriter::~BackgroundWriter() {
    shared_->closed = true;
    std::unique_lock lock(shared_->mutex);
    shared_->finished.wait(lock, [this] { return !shared_->writing; });
    lock.unlock();
    if (shared_->pending)
        writeQuietly(std::exchange(shared_->pending, nullptr));
    settle(std::exchange(shared_->waiting, {}));
}

Completion<void> BackgroundWriter::write(Job job) {
    Completion<void> written;
    shared_->pending = std::move(job);
    shared_->waiting.push_back(written);
    if (!shared_->taskRunning) {
        shared_->taskRunning = true;
        spawn([shared = shared_] { return writeAll(shared); });
    }
    return written;
}

Task<void> BackgroundWriter::writeAll(std::shared_ptr<Shared> shared) {
    while (!shared->closed && shared->pending) {
        Job job = std::exchange(shared->pending, nullptr);
        std::vector<Completion<void>> written = std::exchange(shared->waiting, {});
        {
            const std::lock_guard lock(shared->mutex);
            shared->writing = true;
        }
        auto work = [shared, job = std::move(job)] {
            writeQuietly(job);
            {
                const std::lock_guard lock(shared->mutex);
                shared->writing = false;
            }
            shared->finished.notify_all();
        };
        // Nobody cancels this task: the write always ends, and the writer waits for it when it
        // goes.
        co_await runOnWorker(std::move(work));
        settle(std::move(written));
    }
    shared->taskRunning = false;
}

} // namespace nelvo
