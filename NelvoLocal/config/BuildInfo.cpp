#include "BuildInfo.h"

namespace nelvo::build_info {

std::string shortVersion() {
    return NELVO_SHORT_VERSION;
}

} // namespace nelvo::build_info
