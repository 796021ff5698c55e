#include "AcceptedJournal.h"

#include "Uuid.h"
#include "session/AcceptedCommands.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace nelvo {

namespace {

constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;

// Refuses links and anything but a regular file (a FIFO would block the open, a device could do
// anything on write); another user's access is taken away.
int openJournal(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const int descriptor = ::open(
        path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, ownerOnly);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(descriptor, ownerOnly) != 0)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

std::optional<AcceptedJournal::Entry> decode(std::string_view line) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view id = line.substr(0, space);
    const std::string_view seconds = line.substr(space + 1);
    const auto uuid = Uuid::parse(id);
    if (!uuid || uuid->text() != id)
        return std::nullopt;
    double value = 0;
    const auto [end, error] =
        std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size())
        return std::nullopt;
    const auto stamp = accepted_commands::storedStamp(value);
    if (!stamp)
        return std::nullopt;
    return AcceptedJournal::Entry(std::string(id), *stamp);
}

} // namespace

AcceptedJournal::AcceptedJournal(const std::filesystem::path& path)
    : descriptor_(openJournal(path)) {
    read();
}

AcceptedJournal::~AcceptedJournal() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void AcceptedJournal::read() {
    if (descriptor_ < 0)
        return;
    std::string text;
    std::array<char, 64 * 1024> chunk{};
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(descriptor_, chunk.data(), chunk.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(chunk.data(), std::size_t(got));
        offset += got;
    }
    wasEmpty_ = text.empty();
    // Only whole lines: a line without its end was being written when the companion stopped.
    std::string_view rest = text;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
        if (auto entry = decode(rest.substr(0, end)))
            entries_.push_back(std::move(*entry));
        rest.remove_prefix(end + 1);
    }
}

bool AcceptedJournal::append(const std::string& id, WallTime at) {
    std::array<char, 64> seconds{};
    const auto end = std::to_chars(seconds.data(), seconds.data() + seconds.size(),
                                   secondsSinceReferenceDate(at))
                         .ptr;
    std::string line = id + ' ';
    line.append(seconds.data(), end);
    line += '\n';

    const std::lock_guard lock(mutex_);
    if (descriptor_ < 0)
        return false;
    ssize_t written;
    do
        written = ::write(descriptor_, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    if (written != ssize_t(line.size())) {
        ::close(std::exchange(descriptor_, -1));
        return false;
    }
    ++appends_;
    return true;
}

std::uint64_t AcceptedJournal::appends() const {
    const std::lock_guard lock(mutex_);
    return appends_;
}

void AcceptedJournal::emptyUnlessAppendedSince(std::uint64_t mark) {
    const std::lock_guard lock(mutex_);
    if (descriptor_ >= 0 && appends_ == mark)
        // A failure leaves lines that are stored already: merging them again changes nothing.
        (void)::ftruncate(descriptor_, 0);
}

} // namespace nelvo
