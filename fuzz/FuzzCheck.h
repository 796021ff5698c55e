#pragma once

#include "Json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput, runs one family of decoders on
// the input and checks what the decoders promise. A broken promise aborts, so libFuzzer keeps the
// input and the replay fails.
namespace nelvo::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void check(bool holds, const char* promise) {
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

// Levels of arrays and objects in a parsed value; called only on values within the parse limit.
inline std::size_t depthOf(const Json& value) {
    std::size_t deepest = 0;
    if (value.is_structured())
        for (const Json& child : value)
            deepest = std::max(deepest, depthOf(child));
    return value.is_structured() ? deepest + 1 : 0;
}

// Parses like every decoder does; a value that parses must keep within the nesting limit.
inline std::optional<Json> parsed(std::string_view text) {
    try {
        Json json = parseJson(text);
        check(depthOf(json) <= maxJsonDepth, "parsed JSON keeps within the nesting limit");
        return json;
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

// Decodes `json`; a record that decodes must come back unchanged through its encoded text.
template <typename Record> void checkRoundTrip(const Json& json, Record (*decode)(const Json&)) {
    std::optional<Record> record;
    try {
        record = decode(json);
    } catch (const RecordError&) {
        return;
    }
    check(decode(parseJson(encodeJson(toJson(*record)))) == *record,
          "a decoded record encodes to text that decodes to it");
}

} // namespace nelvo::fuzz
