#include "HubProtocol.h"

#include <limits>

namespace nelvo::hub_protocol {

namespace {

std::string record(const Json& json) {
    return encodeJson(json) + recordSeparator;
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
    return json_field::optionalString(json, key);
}

// The type as sent when it fits an int, else 0, which no message has: a type that large is unknown
// and ignored like any other, never narrowed into a known one.
int typeOrZero(const Json& type) {
    if (type.is_number_unsigned())
        return type.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                   ? int(type.get<std::uint64_t>())
                   : 0;
    const std::int64_t value = type.get<std::int64_t>();
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
               ? int(value)
               : 0;
}

std::string tooLarge(std::size_t limitBytes) {
    return "a message from the server exceeds " + std::to_string(limitBytes) + " bytes";
}

} // namespace

void RecordBuffer::append(std::string_view text) {
    buffer_.append(text);
    const std::size_t separator = text.rfind(recordSeparator);
    const std::size_t incomplete =
        separator == std::string_view::npos ? buffer_.size() - start_ : text.size() - separator - 1;
    if (incomplete > limitBytes_)
        throw RecordError(tooLarge(limitBytes_));
}

std::optional<std::string> RecordBuffer::next() {
    const std::size_t end = buffer_.find(recordSeparator, start_);
    if (end == std::string::npos) {
        // Keep only the incomplete tail, so consumed records do not pile up.
        buffer_.erase(0, start_);
        start_ = 0;
        return std::nullopt;
    }
    if (end - start_ > limitBytes_)
        throw RecordError(tooLarge(limitBytes_));
    std::string out = buffer_.substr(start_, end - start_);
    start_ = end + 1;
    return out;
}

std::string handshakeRequest() {
    return record(Json{{"protocol", "json"}, {"version", 1}});
}

std::optional<std::string> handshakeError(std::string_view text) {
    const Json json = parseJson(text);
    json_field::requireObject(json, "handshake response");
    if (json_field::find(json, "type"))
        throw RecordError("expected a handshake response from the server");
    return optionalText(json, "error");
}

std::string invocation(std::string_view invocationId, std::string_view target, Json arguments) {
    Json json = Json::object();
    json["type"] = static_cast<int>(MessageType::invocation);
    json["invocationId"] = invocationId;
    json["target"] = target;
    json["arguments"] = std::move(arguments);
    return record(json);
}

std::string completionError(std::string_view invocationId, std::string_view error) {
    return record(Json{{"type", static_cast<int>(MessageType::completion)},
                       {"invocationId", invocationId},
                       {"error", error}});
}

std::string ping() {
    return record(Json{{"type", static_cast<int>(MessageType::ping)}});
}

std::string close() {
    return record(Json{{"type", static_cast<int>(MessageType::close)}});
}

Message parseMessage(std::string_view text) {
    Json json = parseJson(text);
    json_field::requireObject(json, "hub message");
    const Json* type = json_field::find(json, "type");
    if (!type || !type->is_number_integer())
        throw RecordError("hub message has no numeric type");
    Message message{.type = typeOrZero(*type)};
    switch (static_cast<MessageType>(message.type)) {
    case MessageType::invocation:
        message.invocationId = optionalText(json, "invocationId");
        message.target = json_field::string(json, "target");
        if (json_field::find(json, "arguments")) {
            json_field::array(json, "arguments"); // refuses anything but an array
            // Moved, not copied: a record of many small values would otherwise be built twice.
            message.arguments = std::move(json["arguments"]);
        }
        break;
    case MessageType::completion:
        message.invocationId = json_field::string(json, "invocationId");
        message.error = optionalText(json, "error");
        // A null result is still a result: "Accept" may answer null.
        if (const auto it = json.find("result"); it != json.end())
            message.result = std::move(*it);
        break;
    case MessageType::close:
        message.error = optionalText(json, "error");
        break;
    default:
        break;
    }
    return message;
}

} // namespace nelvo::hub_protocol
