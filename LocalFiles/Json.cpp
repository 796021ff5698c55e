#include "Json.h"

#include <limits>

namespace nelvo {

std::string encodeJson(const Json& value) {
    const std::string compact = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Compact output holds "/" only inside string literals and never inside an escape sequence, so
    // escaping every one of them yields the same text as an encoder that escapes the solidus.
    std::string out;
    out.reserve(compact.size() + compact.size() / 64);
    for (const char c : compact) {
        if (c == '/')
            out += '\\';
        out += c;
    }
    return out;
}

namespace {

// Counted on the text before parsing, in one pass without allocating: a parser callback would
// count the same but makes the library build every value before asking whether to keep it. Only
// brackets outside string literals count; text the scan miscounts is text the parser refuses.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

Json parseJson(std::string_view text) {
    if (nestsDeeperThan(text, maxJsonDepth))
        throw RecordError("JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // Not only parse_error: a number beyond a double's range is an out_of_range.
        throw RecordError(std::string("malformed JSON: ") + error.what());
    }
}

namespace json_field {

namespace {

[[noreturn]] void fail(std::string_view key, std::string_view problem) {
    throw RecordError(std::string("\"") + std::string(key) + "\" " + std::string(problem));
}

const Json& required(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    if (!value)
        fail(key, "is missing");
    return *value;
}

std::int64_t asInt64(const Json& value, std::string_view key) {
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(key, "is out of range");
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (!value.is_number_integer())
        fail(key, "is not an integer");
    return value.get<std::int64_t>();
}

} // namespace

const Json* find(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

void requireObject(const Json& value, std::string_view what) {
    if (!value.is_object())
        throw RecordError(std::string(what) + " is not a JSON object");
}

std::string string(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_string())
        fail(key, "is not a string");
    return value.get<std::string>();
}

std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    if (!find(object, key))
        return std::nullopt;
    return string(object, key);
}

bool boolean(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_boolean())
        fail(key, "is not a boolean");
    return value.get<bool>();
}

std::optional<bool> optionalBoolean(const Json& object, std::string_view key) {
    if (!find(object, key))
        return std::nullopt;
    return boolean(object, key);
}

std::int64_t int64(const Json& object, std::string_view key) {
    return asInt64(required(object, key), key);
}

std::optional<std::int64_t> optionalInt64(const Json& object, std::string_view key) {
    if (!find(object, key))
        return std::nullopt;
    return int64(object, key);
}

std::optional<std::int32_t> optionalInt32(const Json& object, std::string_view key) {
    const auto value = optionalInt64(object, key);
    if (!value)
        return std::nullopt;
    if (*value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        fail(key, "is out of range");
    return static_cast<std::int32_t>(*value);
}

double number(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_number())
        fail(key, "is not a number");
    return value.get<double>();
}

Uuid uuid(const Json& object, std::string_view key) {
    const auto parsed = Uuid::parse(string(object, key));
    if (!parsed)
        fail(key, "is not a UUID");
    return *parsed;
}

const Json& object(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_object())
        fail(key, "is not an object");
    return value;
}

const Json& array(const Json& object, std::string_view key) {
    const Json& value = required(object, key);
    if (!value.is_array())
        fail(key, "is not an array");
    return value;
}

} // namespace json_field

} // namespace nelvo
