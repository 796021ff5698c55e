#include "BoundedOutput.h"

#include <algorithm>
#include <unistd.h>

namespace nelvo {

void BoundedOutput::drain(int fd) {
    char chunk[readBytes];
    for (int read = 0; read < readsPerPass; ++read) {
        // Nothing for now, end of stream and errors all end this pass alike.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return;
        const std::size_t room = keptBytes - bytes_.size();
        const std::size_t kept = std::min(room, static_cast<std::size_t>(got));
        bytes_.append(chunk, kept);
        if (kept < static_cast<std::size_t>(got))
            truncated_ = true;
    }
}

} // namespace nelvo
