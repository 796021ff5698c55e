#pragma once

#include <QString>

namespace nelvo {

// Where commands keep file contents between the folder and blob storage: "nelvo-local-staging" in
// the per-user runtime directory when the session has one, else in the temporary directory.
QString stagingDirectory();

// Makes sure `path` is a directory only this user can enter, creating it when missing. In a
// shared temporary directory someone else may have put a directory or a link there first: that
// is refused (std::system_error), never used.
void prepareStagingDirectory(const QString& path);

} // namespace nelvo
