#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nelvo {

// A file mapped read-only into memory, so Qt can send it as one byte array straight from the page
// cache: its generic device path moves 16 KiB at a time between threads and halves the speed.
// Pages already sent can be let go, so the resident size stays small whatever the file's size.
// Only for files this process owns: another process truncating it while mapped would fault.
class MappedFile {
public:
    explicit MappedFile(const QString& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // The whole content, without a copy; valid while this lives.
    QByteArray bytes() const;
    // Gives back the memory of the first `count` bytes; reading them again reads the file again.
    void release(std::int64_t count);

private:
    const char* data_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t released_ = 0;
};

} // namespace nelvo
