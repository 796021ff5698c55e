#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nelvo::utf8 {

// Byte offsets at which each Unicode scalar of the text begins. An ill-formed subsequence counts as
// one scalar, the way a lossy decoder would replace it.
std::vector<std::size_t> scalarStarts(std::string_view text);

// The bytes decoded as UTF-8 with every maximal ill-formed subsequence replaced by U+FFFD.
std::string decodeLossy(std::string_view bytes);

// True when the text is well-formed UTF-8 with no control (Cc) or format (Cf) character.
bool isPrintable(std::string_view text);

// The text in Unicode canonical composed form (NFC), for comparing names as people see them.
std::string canonicalComposed(std::string_view text);

} // namespace nelvo::utf8
