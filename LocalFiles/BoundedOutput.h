#pragma once

#include <cstddef>
#include <string>

namespace nelvo {

// One output stream of a command: drained in full, kept up to a limit.
class BoundedOutput {
public:
    // Output kept per stream: 256 KiB.
    static constexpr std::size_t keptBytes = 262'144;
    static constexpr std::size_t readBytes = 8'192;
    // Reads per stream and pass, so one busy stream cannot starve the other or the checks.
    static constexpr int readsPerPass = 32;

    // Reads what the non-blocking descriptor has, up to `readsPerPass` reads; whatever does not fit
    // is read and dropped, so a full buffer never blocks the writer.
    void drain(int fd);

    const std::string& bytes() const { return bytes_; }
    bool truncated() const { return truncated_; }

private:
    std::string bytes_;
    bool truncated_ = false;
};

} // namespace nelvo
