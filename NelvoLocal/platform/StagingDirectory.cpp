#include "StagingDirectory.h"

#include <QDir>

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

} // namespace nelvo
