#pragma once

#include "PipelinedSha256.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

namespace nelvo {

// Writes a stream of bytes to the end of a file and hashes it on a thread of its own, while the
// caller's thread goes on receiving: the pieces are collected into buffers of the hash's ring, so
// the two threads meet once per buffer and the hash runs beside the receiving, not after it. The
// caller waits when every buffer is still being hashed.
class DigestingFileWriter {
public:
    static constexpr std::size_t bufferBytes = 1 << 20;
    static constexpr std::size_t bufferCount = PipelinedSha256::bufferCount;

    // `fd` stays the caller's and must outlive this.
    explicit DigestingFileWriter(int fd);
    DigestingFileWriter(const DigestingFileWriter&) = delete;
    DigestingFileWriter& operator=(const DigestingFileWriter&) = delete;

    // Appends bytes; false once writing has failed (nothing is written after that). Never throws:
    // it is called from inside the HTTP client, and a failure here is kept like a failed write.
    bool append(const char* data, std::size_t size) noexcept;
    // Writes what is still held and finishes the hash (unless writing has failed).
    void close() noexcept;

    // After close(): why writing failed (a std::system_error for the write), null when all was
    // written.
    std::exception_ptr failure() const { return failure_; }
    // After close(): the SHA-256 (lower-case hex) and length of all that was appended.
    const std::string& sha256() const { return sha256_; }
    std::int64_t bytes() const { return bytes_; }

private:
    void fill(const char* data, std::size_t size);
    // Hands the buffer being filled to the hash and writes it out.
    void hand();

    const int fd_;
    PipelinedSha256 hash_;
    // The buffer being filled, empty until the next one is taken.
    std::span<char> current_;
    std::size_t used_ = 0;
    std::int64_t bytes_ = 0;
    std::exception_ptr failure_;
    std::string sha256_;
};

} // namespace nelvo
