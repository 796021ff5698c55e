#pragma once

#include "Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace nelvo {

// SHA-256 of a stream, computed on a thread of its own so that moving the bytes (reading them,
// writing them elsewhere) and hashing them share two cores instead of taking turns. The bytes live
// in a small ring of buffers owned here: the caller fills the buffer next() gives it, hands it over
// with submit() and may go on reading it (to write it elsewhere) until its next call to next(). A
// buffer is filled again only once the hash has consumed it, so what is hashed is exactly what the
// caller had in hand. Content that fits one buffer is hashed without the thread, which never
// outlives the object.
class PipelinedSha256 {
public:
    static constexpr std::size_t bufferCount = 4;

    // Throws io when the hash cannot be set up.
    explicit PipelinedSha256(std::size_t bufferBytes);
    ~PipelinedSha256();
    PipelinedSha256(const PipelinedSha256&) = delete;
    PipelinedSha256& operator=(const PipelinedSha256&) = delete;

    // The buffer to fill next, once the hash has caught up with it. Throws the hash's failure.
    std::span<char> next();
    // Hands the first `size` bytes of the buffer from the last next() to the hash. Throws io when
    // the thread cannot be started.
    void submit(std::size_t size);
    // Waits for every submitted byte and returns the digest as 64 lower-case hex digits; nothing
    // can be submitted afterwards.
    std::string hexDigest();

private:
    void startWorker();
    void hashUntilFinished(const std::stop_token& stop);
    char* buffer(std::uint64_t chunk) const;

    const std::size_t bufferBytes_;
    const std::unique_ptr<char[]> buffers_;
    Sha256 hash_;

    std::mutex lock_;
    std::condition_variable_any changed_;
    std::size_t sizes_[bufferCount] = {};
    std::uint64_t submitted_ = 0;
    std::uint64_t hashed_ = 0;
    bool finished_ = false;
    std::exception_ptr failure_;

    // Last, so it is stopped and joined before anything it uses goes away.
    std::jthread worker_;
};

} // namespace nelvo
