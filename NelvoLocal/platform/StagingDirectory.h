#pragma once

#include <QString>

namespace nelvo {

// Where commands keep file contents between the folder and blob storage: "nelvo-local-staging" in
// the per-user runtime directory when the session has one, else in the temporary directory.
QString stagingDirectory();

// Makes sure `path` is a directory only this user can enter, creating it when missing and closing
// it to others when it is this user's. In a shared temporary directory someone else may have put a
// directory or a link there first: that is refused (std::system_error), never used.
void prepareStagingDirectory(const QString& path);

// Removes and recreates the staging folder at start: a run that crashed or quit in the middle of a
// transfer leaves full copies of files there. Only a directory of this user's own is removed
// (links inside are removed, never followed); any failure is left for the next command to meet.
void resetStagingDirectory(const QString& path);

} // namespace nelvo
