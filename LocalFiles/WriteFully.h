#pragma once

#include <cstddef>

namespace nelvo {

// Writes all of `data` to `fd`, in steps of at most 128 KiB. Larger writes make the page cache take
// large folios, which cost several times more to fill where free memory is handed back to a
// virtual machine's host (as on our build hosts). Throws std::system_error when a write fails.
void writeFully(int fd, const char* data, std::size_t size);

} // namespace nelvo
