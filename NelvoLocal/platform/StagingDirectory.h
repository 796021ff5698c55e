#pragma once

#include <QString>

namespace nelvo {

// Where commands keep file contents between the folder and blob storage: "nelvo-local-staging" in
// the per-user runtime directory when the session has one, else in the temporary directory.
QString stagingDirectory();

} // namespace nelvo
