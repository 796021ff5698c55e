#pragma once

#include "HubClient.h"
#include "Json.h"

#include <functional>
#include <string>
#include <utility>

namespace nelvo::hub_handlers {

// A handler for a server method that takes exactly one argument, decoded by `decode`; any other
// argument list, or one that does not decode, is refused before `handler` sees it.
template <typename Argument>
HubClient::Handler withArgument(Argument (*decode)(const Json&),
                                std::function<void(Argument)> handler) {
    return [decode, handler = std::move(handler)](const Json& arguments) {
        if (arguments.size() != 1)
            throw RecordError("expected one argument, got " + std::to_string(arguments.size()));
        handler(decode(arguments[0]));
    };
}

// A handler for a server method that takes no argument.
inline HubClient::Handler withoutArguments(std::function<void()> handler) {
    return [handler = std::move(handler)](const Json& arguments) {
        if (!arguments.empty())
            throw RecordError("expected no arguments, got " + std::to_string(arguments.size()));
        handler();
    };
}

// Decoders for the plain JSON types hub methods pass and return.
inline std::string text(const Json& value) {
    if (!value.is_string())
        throw RecordError("expected a text");
    return value.get<std::string>();
}

inline bool boolean(const Json& value) {
    if (!value.is_boolean())
        throw RecordError("expected a boolean");
    return value.get<bool>();
}

} // namespace nelvo::hub_handlers
