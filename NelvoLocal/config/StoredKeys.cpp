#include "StoredKeys.h"

#include <QStandardPaths>

namespace nelvo::stored_keys {

QString settingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/nelvo/nelvo-local.conf");
}

} // namespace nelvo::stored_keys
