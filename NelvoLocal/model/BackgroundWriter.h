#pragma once

#include "async/Completion.h"
#include "async/Task.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nelvo {

// Writes a stored value on a worker, so that a durable write (the settings file is synced to disk)
// keeps neither the main thread nor the hub connection waiting. Each write is a job that stores
// the whole value; jobs run one at a time, newest last, and a job replaced before it began is
// skipped, since the newer one stores its value too. The destructor waits for the job under way
// and runs the pending one itself, so a value asked for is never lost by the owner going away.
class BackgroundWriter {
public:
    using Job = std::function<void()>;

    BackgroundWriter();
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Main thread only. `job` runs on a worker thread, or on the main thread from the destructor.
    // Settles on the main thread once `job`, or a job given after it, has run (or failed: the
    // caller's copy in memory stays authoritative).
    Completion<void> write(Job job);

private:
    // What the writing task shares with the writer, which may go first.
    struct Shared;
    static Task<void> writeAll(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace nelvo
