#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nelvo {

// Standard Base64 with padding, as JSON carries binary data.
std::string encodeBase64(std::string_view bytes);
// Strict: only the standard alphabet, correct padding, no white space; anything else is nullopt.
std::optional<std::string> decodeBase64(std::string_view text);

} // namespace nelvo
