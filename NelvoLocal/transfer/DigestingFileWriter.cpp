#include "transfer/DigestingFileWriter.h"

#include "WriteFully.h"

#include <algorithm>
#include <cstring>

namespace nelvo {

DigestingFileWriter::DigestingFileWriter(int fd) : fd_(fd), hash_(bufferBytes) {}

bool DigestingFileWriter::append(const char* data, std::size_t size) noexcept {
    if (failure_)
        return false;
    try {
        fill(data, size);
        return true;
    } catch (...) {
        failure_ = std::current_exception();
        return false;
    }
}

void DigestingFileWriter::fill(const char* data, std::size_t size) {
    while (size > 0) {
        if (current_.empty())
            current_ = hash_.next();
        const std::size_t count = std::min(size, current_.size() - used_);
        std::memcpy(current_.data() + used_, data, count);
        used_ += count;
        bytes_ += static_cast<std::int64_t>(count);
        data += count;
        size -= count;
        if (used_ == current_.size())
            hand();
    }
}

void DigestingFileWriter::hand() {
    hash_.submit(used_);
    // The hash only reads the buffer, so it is written out while being hashed.
    writeFully(fd_, current_.data(), used_);
    current_ = {};
    used_ = 0;
}

void DigestingFileWriter::close() noexcept {
    if (failure_)
        return;
    try {
        if (used_ > 0)
            hand();
        sha256_ = hash_.hexDigest();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

} // namespace nelvo
