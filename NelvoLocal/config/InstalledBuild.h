#pragma once

#include <QString>
#include <optional>

namespace nelvo::installed_build {

// share/nelvo-local/build-info.json beside the companion's bin/ directory: where an installation
// says which build it holds, {"shortVersion": …, "version": …}.
QString infoPath(const QString& companionDirectory);

// The "version" text of that file; nothing when the file cannot be read, is not a JSON object or
// has no such text.
std::optional<QString> version(const QString& infoPath);

} // namespace nelvo::installed_build
