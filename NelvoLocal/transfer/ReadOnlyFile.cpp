#include "transfer/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace nelvo {

ReadOnlyFile::ReadOnlyFile(const QString& path)
    : fd_(::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_.valid())
        throw std::system_error(errno, std::generic_category(), "open " + path.toStdString());
}

QByteArray ReadOnlyFile::readUpTo(std::int64_t count) {
    QByteArray bytes(count, Qt::Uninitialized);
    std::int64_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::read(fd_.get(), bytes.data() + filled, count - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "read");
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace nelvo
