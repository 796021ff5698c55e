#include "transfer/DigestingFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace nelvo {

DigestingFileWriter::DigestingFileWriter(int fd) : fd_(fd), thread_([this] { writeLoop(); }) {}

DigestingFileWriter::~DigestingFileWriter() {
    stop();
}

bool DigestingFileWriter::append(const char* data, std::size_t size) noexcept {
    try {
        return fill(data, size);
    } catch (...) {
        fail(std::current_exception());
        return false;
    }
}

bool DigestingFileWriter::fill(const char* data, std::size_t size) {
    while (size > 0) {
        if (!current_) {
            std::unique_lock lock(mutex_);
            if (spare_.empty() && allocated_ == bufferCount)
                changed_.wait(lock, [this] { return !spare_.empty() || failure_; });
            if (failure_)
                return false;
            if (spare_.empty()) {
                ++allocated_;
                current_ = std::make_unique_for_overwrite<char[]>(bufferBytes);
            } else {
                current_ = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        const std::size_t count = std::min(size, bufferBytes - used_);
        std::memcpy(current_.get() + used_, data, count);
        used_ += count;
        bytes_ += count;
        data += count;
        size -= count;
        if (used_ == bufferBytes)
            hand(std::move(current_), std::exchange(used_, 0));
    }
    const std::lock_guard lock(mutex_);
    return !failure_;
}

void DigestingFileWriter::close() noexcept {
    try {
        if (current_)
            hand(std::move(current_), std::exchange(used_, 0));
    } catch (...) {
        fail(std::current_exception());
    }
    stop();
}

void DigestingFileWriter::fail(std::exception_ptr failure) {
    {
        const std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = std::move(failure);
    }
    changed_.notify_all();
}

void DigestingFileWriter::hand(Buffer buffer, std::size_t size) {
    {
        const std::lock_guard lock(mutex_);
        filled_.push_back({std::move(buffer), size});
    }
    changed_.notify_all();
}

void DigestingFileWriter::stop() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DigestingFileWriter::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !filled_.empty() || closing_; });
        if (filled_.empty())
            break;
        Filled piece = std::move(filled_.front());
        filled_.pop_front();
        if (!failure_) {
            lock.unlock();
            std::exception_ptr failure;
            try {
                take(piece);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (!failure_)
                failure_ = std::move(failure);
        }
        spare_.push_back(std::move(piece.buffer));
        changed_.notify_all();
    }
    if (failure_)
        return;
    lock.unlock();
    try {
        sha256_ = hash_.hexDigest();
    } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
    }
}

void DigestingFileWriter::take(const Filled& piece) {
    for (std::size_t step = 0; step < piece.size; step += writeBytes) {
        const char* const data = piece.buffer.get() + step;
        const std::size_t size = std::min(writeBytes, piece.size - step);
        hash_.update(data, size);
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::system_error(errno, std::generic_category(), "write the download");
            done += n;
        }
    }
}

} // namespace nelvo
