#include "StagingDirectory.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace nelvo {

QString stagingDirectory() {
    // Computed once: the environment of a running companion does not move its files.
    static const QString directory = [] {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString base = runtime.isEmpty() ? QDir::tempPath() : runtime;
        return QDir(base).filePath(QStringLiteral("nelvo-local-staging"));
    }();
    return directory;
}

void prepareStagingDirectory(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "cannot create the staging folder");
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot inspect the staging folder");
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw std::system_error(EPERM, std::generic_category(),
                                "the staging folder is not this user's own");
    // Ours, but perhaps made by a tool that left it open to others.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot close the staging folder");
}

void resetStagingDirectory(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid()) {
        std::error_code ignored;
        std::filesystem::remove_all(name.toStdString(), ignored);
    }
    try {
        prepareStagingDirectory(path);
    } catch (const std::system_error&) {
    }
}

} // namespace nelvo
