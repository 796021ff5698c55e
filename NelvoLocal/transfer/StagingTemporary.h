#pragma once

#include "FileDescriptor.h"

#include <QString>

namespace nelvo {

// A new, empty file beside `destination` to receive a download, removed when this goes away
// unless it was moved into place first. Same directory, so the move is a rename, never a copy.
class StagingTemporary {
public:
    explicit StagingTemporary(const QString& destination);
    StagingTemporary(const StagingTemporary&) = delete;
    StagingTemporary& operator=(const StagingTemporary&) = delete;
    ~StagingTemporary();

    int descriptor() const { return fd_.get(); }
    // Gives the file the destination's name; fails (EEXIST) rather than replace an existing one.
    void moveIntoPlace();

private:
    QString destination_;
    QByteArray path_;
    FileDescriptor fd_;
};

} // namespace nelvo
