#include "PipelinedSha256.h"

#include "FileFailure.h"

#include <system_error>

namespace nelvo {

PipelinedSha256::PipelinedSha256(std::size_t bufferBytes)
    : bufferBytes_(bufferBytes),
      buffers_(std::make_unique_for_overwrite<char[]>(bufferCount * bufferBytes)) {}

PipelinedSha256::~PipelinedSha256() = default;

char* PipelinedSha256::buffer(std::uint64_t chunk) const {
    return buffers_.get() + (chunk % bufferCount) * bufferBytes_;
}

std::span<char> PipelinedSha256::next() {
    std::unique_lock lock(lock_);
    // Once the ring is full this thread sleeps until half of it is free: on a busy machine every
    // wake-up may wait for a turn on a processor, and the hash has the other half to go on with
    // meanwhile.
    if (submitted_ - hashed_ == bufferCount)
        changed_.wait(lock, [&] { return failure_ || submitted_ - hashed_ <= bufferCount / 2; });
    if (failure_)
        std::rethrow_exception(failure_);
    return {buffer(submitted_), bufferBytes_};
}

void PipelinedSha256::submit(std::size_t size) {
    bool hashWaits = false;
    {
        const std::lock_guard guard(lock_);
        sizes_[submitted_ % bufferCount] = size;
        ++submitted_;
        hashWaits = submitted_ - hashed_ == 1;
    }
    if (hashWaits)
        changed_.notify_all();
    // Only a second piece shows that the thread is worth starting.
    if (submitted_ == 2)
        startWorker();
}

void PipelinedSha256::startWorker() {
    try {
        worker_ = std::jthread([this](const std::stop_token& stop) { hashUntilFinished(stop); });
    } catch (const std::system_error&) {
        throw FileFailure(FileFailure::io);
    }
}

std::string PipelinedSha256::hexDigest() {
    if (!worker_.joinable()) {
        for (; hashed_ < submitted_; ++hashed_)
            hash_.update(buffer(hashed_), sizes_[hashed_ % bufferCount]);
        return hash_.hexDigest();
    }
    {
        std::unique_lock lock(lock_);
        finished_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return failure_ || hashed_ == submitted_; });
        if (failure_)
            std::rethrow_exception(failure_);
    }
    worker_.join();
    return hash_.hexDigest();
}

void PipelinedSha256::hashUntilFinished(const std::stop_token& stop) {
    for (std::uint64_t chunk = 0;; ++chunk) {
        std::size_t size = 0;
        {
            std::unique_lock lock(lock_);
            if (!changed_.wait(lock, stop, [&] { return submitted_ > chunk || finished_; }) ||
                submitted_ == chunk)
                return;
            size = sizes_[chunk % bufferCount];
        }
        std::exception_ptr failure;
        try {
            hash_.update(buffer(chunk), size);
        } catch (...) {
            failure = std::current_exception();
        }
        bool awaited = true;
        {
            const std::lock_guard guard(lock_);
            if (failure)
                failure_ = failure;
            else
                hashed_ = chunk + 1;
            const std::uint64_t pending = submitted_ - hashed_;
            awaited = failure || pending == bufferCount / 2 || pending == 0;
        }
        if (awaited)
            changed_.notify_all();
        if (failure)
            return;
    }
}

} // namespace nelvo
