#include "MappedFile.h"

#include "FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nelvo {

MappedFile::MappedFile(const QString& path) {
    // Only needed until the mapping exists, which outlives it.
    const FileDescriptor fd(::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        throw std::system_error(errno, std::generic_category(), "open " + path.toStdString());
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw std::system_error(errno, std::generic_category(), "stat " + path.toStdString());
    size_ = status.st_size;
    if (size_ == 0)
        return;
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd.get(), 0);
    if (mapped == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "map " + path.toStdString());
    data_ = static_cast<const char*>(mapped);
    ::madvise(mapped, size_, MADV_SEQUENTIAL);
}

MappedFile::~MappedFile() {
    if (data_)
        ::munmap(const_cast<char*>(data_), size_);
}

QByteArray MappedFile::bytes() const {
    return data_ ? QByteArray::fromRawData(data_, size_) : QByteArray();
}

void MappedFile::release(std::int64_t count) {
    static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    const std::int64_t end = std::min(count, size_) / page * page;
    if (!data_ || end <= released_)
        return;
    ::madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

} // namespace nelvo
