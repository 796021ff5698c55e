#pragma once

#include <string>

namespace nelvo::build_info {

// The version people see ("0.1.0"), fixed when this build was configured. Failure records carry it
// as their appVersion.
std::string shortVersion();

} // namespace nelvo::build_info
