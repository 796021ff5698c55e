#pragma once

#include "async/Completion.h"
#include "async/Task.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nelvo {

// Writes a stored value on a worker, so that a durable write (the settings file is synced to disk)
// keeps neither the main thread nor the hub connection waiting. Writes happen one at a time,
// newest value last; a value replaced before its write began is skipped, since the newer one
// holds it. The destructor waits for the write under way and makes the pending one itself, so a
// value asked for is never lost by the owner going away.
class BackgroundWriter {
public:
    // `write` runs on a worker thread, or on the main thread from the destructor.
    explicit BackgroundWriter(std::function<void(const QByteArray&)> write);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Main thread only. Settles on the main thread once `value`, or a value given after it, has
    // been written (or the write failed: the caller's copy in memory stays authoritative).
    Completion<void> write(QByteArray value);

private:
    // What the writing task shares with the writer, which may go first.
    struct Shared;
    static Task<void> writeAll(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

} // namespace nelvo
