#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nelvo {

// Longest path a command may name, in bytes of UTF-8.
constexpr std::size_t maxPathBytes = 1024;

// Splits a folder-relative path into its components, refusing anything that could name a place
// other than the one it spells: throws accessDenied. An empty path is the root, when allowed.
std::vector<std::string> pathComponents(std::string_view path, bool allowRoot);

} // namespace nelvo
