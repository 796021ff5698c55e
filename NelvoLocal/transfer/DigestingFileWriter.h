#pragma once

#include "Sha256.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nelvo {

// Writes a stream of bytes to the end of a file and hashes it on a thread of its own, while the
// caller's thread goes on receiving: the pieces are collected into buffers, so the two threads
// meet once per buffer and the hash runs beside the receiving, not after it. At most
// `bufferCount` buffers are held; the caller waits when all of them are in flight.
class DigestingFileWriter {
public:
    static constexpr std::size_t bufferBytes = 1 << 20;
    static constexpr std::size_t bufferCount = 4;
    // Each part of a buffer is hashed and then written at once, while it is still in the cache.
    // Larger writes also make the page cache take large folios, which cost several times more to
    // fill where free memory is handed back to a virtual machine's host (as on our build hosts).
    static constexpr std::size_t writeBytes = 128 << 10;

    // `fd` stays the caller's and must outlive this.
    explicit DigestingFileWriter(int fd);
    DigestingFileWriter(const DigestingFileWriter&) = delete;
    DigestingFileWriter& operator=(const DigestingFileWriter&) = delete;
    // Waits for the thread: close() first to have everything written.
    ~DigestingFileWriter();

    // Appends bytes; false once writing has failed (nothing is written after that). Never throws:
    // it is called from inside the HTTP client, and a failure here is kept like a failed write.
    bool append(const char* data, std::size_t size) noexcept;
    // Writes what is still held and waits until it is on file (or the writing has failed).
    void close() noexcept;

    // After close(): why writing failed (a std::system_error for the write), null when all was
    // written.
    std::exception_ptr failure() const { return failure_; }
    // After close(): the SHA-256 (lower-case hex) and length of all that was appended.
    const std::string& sha256() const { return sha256_; }
    std::int64_t bytes() const { return bytes_; }

private:
    using Buffer = std::unique_ptr<char[]>;
    struct Filled {
        Buffer buffer;
        std::size_t size;
    };

    bool fill(const char* data, std::size_t size);
    void hand(Buffer buffer, std::size_t size);
    void fail(std::exception_ptr failure);
    void stop();
    void writeLoop();
    void take(const Filled& piece);

    const int fd_;
    // The caller's side: the buffer being filled.
    Buffer current_;
    std::size_t used_ = 0;
    std::int64_t bytes_ = 0;
    std::size_t allocated_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Filled> filled_;
    std::vector<Buffer> spare_;
    bool closing_ = false;
    std::exception_ptr failure_;

    // The writing thread's own.
    Sha256 hash_;
    std::string sha256_;
    std::thread thread_;
};

} // namespace nelvo
