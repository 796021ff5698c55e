#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nelvo {

// A file opened for reading, closed when this goes away. Its reads block: call them off the main
// thread. Errors of the system are thrown as std::system_error.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Up to `count` bytes: fewer only at the end of the file, none there.
    QByteArray readUpTo(std::int64_t count);
    int descriptor() const { return fd_.get(); }

private:
    // Nothing is written through it, so a failing close loses nothing.
    FileDescriptor fd_;
};

} // namespace nelvo
