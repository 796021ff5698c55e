#pragma once

#include <QString>

namespace nelvo {

// "Version 1.4.0 (212)" from a build-info.json ({"shortVersion": …, "version": …}); a value that is
// missing or not text shows as an en dash.
QString versionLine(const QString& buildInfoPath);

// The line for the build-info.json installed beside this program (share/nelvo-local/).
QString installedVersionLine();

} // namespace nelvo
