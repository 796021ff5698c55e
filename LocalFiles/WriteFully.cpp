#include "WriteFully.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace nelvo {

namespace {

constexpr std::size_t stepBytes = 128 << 10;

} // namespace

void writeFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min(size, stepBytes));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::system_error(n < 0 ? errno : EIO, std::generic_category(), "write");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace nelvo
