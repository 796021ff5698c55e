#include "transfer/StagingTemporary.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace nelvo {

StagingTemporary::StagingTemporary(const QString& destination) : destination_(destination) {
    const QFileInfo info(destination);
    path_ =
        (info.path() + QLatin1String("/.") + info.fileName() + QLatin1String(".download-XXXXXX"))
            .toUtf8();
    fd_ = FileDescriptor(::mkostemp(path_.data(), O_CLOEXEC));
    if (!fd_.valid())
        throw std::system_error(errno, std::generic_category(),
                                "create a file beside " + destination.toStdString());
}

StagingTemporary::~StagingTemporary() {
    ::unlink(path_.constData());
}

void StagingTemporary::moveIntoPlace() {
    // link + unlink moves without ever replacing: link refuses an existing destination.
    if (::link(path_.constData(), destination_.toUtf8().constData()) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "move into " + destination_.toStdString());
    ::unlink(path_.constData());
}

} // namespace nelvo
