#pragma once

#include "Uuid.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nelvo {

using Json = nlohmann::ordered_json;

// A record that cannot be read: malformed or too deeply nested text, or a required key that is
// missing or has the wrong type.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compact JSON, non-ASCII text as UTF-8 and the solidus escaped as "\/": the exact bytes that are
// sent and measured against the delivery bound.
std::string encodeJson(const Json& value);

// Deepest nesting of arrays and objects a record may have. The records exchanged here are a few
// levels deep; copying and destroying a value recurse once per level, so a bound keeps hostile text
// from exhausting the stack.
constexpr std::size_t maxJsonDepth = 32;

// Parses text into a JSON value. Anything the JSON library refuses (malformed text, a number
// beyond a double's range) and nesting deeper than maxJsonDepth is a RecordError.
Json parseJson(std::string_view text);

// Strict field readers: a missing key or an explicit null is absent; a present value of the wrong
// type makes the whole record unreadable.
namespace json_field {

const Json* find(const Json& object, std::string_view key);

std::string string(const Json& object, std::string_view key);
std::optional<std::string> optionalString(const Json& object, std::string_view key);
bool boolean(const Json& object, std::string_view key);
std::optional<bool> optionalBoolean(const Json& object, std::string_view key);
std::int64_t int64(const Json& object, std::string_view key);
std::optional<std::int64_t> optionalInt64(const Json& object, std::string_view key);
std::optional<std::int32_t> optionalInt32(const Json& object, std::string_view key);
double number(const Json& object, std::string_view key);
Uuid uuid(const Json& object, std::string_view key);
const Json& object(const Json& object, std::string_view key);
const Json& array(const Json& object, std::string_view key);

void requireObject(const Json& value, std::string_view what);

template <typename T>
void setIfPresent(Json& object, const char* key, const std::optional<T>& value) {
    if (value)
        object[key] = *value;
}

} // namespace json_field

} // namespace nelvo
