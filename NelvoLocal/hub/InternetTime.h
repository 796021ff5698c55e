#pragma once

#include "ReferenceDate.h"

#include <optional>
#include <string>
#include <string_view>

namespace nelvo {

// Hub timestamps: date, "T", time to whole seconds, then "Z" or a numeric offset, as in
// 2025-05-06T14:03:11Z. Fractional seconds are refused, so a server that starts sending them is
// noticed instead of being half understood.
std::optional<WallTime> parseInternetTime(std::string_view text);

// Always UTC with the "Z" designator; any fraction of a second is dropped.
std::string formatInternetTime(WallTime time);

} // namespace nelvo
