#include "KeychainWire.h"

#include "Json.h"

#include <array>
#include <utility>

namespace nelvo::keychain_wire {

namespace {

constexpr std::array<std::pair<Operation, const char*>, 3> operationNames{{
    {Operation::load, "load"},
    {Operation::save, "save"},
    {Operation::remove, "delete"},
}};

// The object in `frame` when it holds nothing but `allowed` keys, each of them text or true.
std::optional<Json> objectOf(std::string_view frame, std::initializer_list<const char*> allowed) {
    Json value;
    try {
        value = parseJson(frame);
    } catch (const RecordError&) {
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    for (const auto& [key, field] : value.items()) {
        bool known = false;
        for (const char* name : allowed)
            known = known || key == name;
        if (!known || !(field.is_string() || field == Json(true)))
            return std::nullopt;
    }
    return value;
}

std::optional<std::string> textField(const Json& object, const char* key) {
    const auto field = object.find(key);
    if (field == object.end() || !field->is_string())
        return std::nullopt;
    return field->get<std::string>();
}

} // namespace

std::string encodeRequest(const Request& request) {
    Json object = Json::object();
    for (const auto& [operation, name] : operationNames)
        if (operation == request.operation)
            object["operation"] = name;
    if (request.operation == Operation::save)
        object["secret"] = request.secret;
    return encodeJson(object);
}

std::optional<Request> decodeRequest(std::string_view frame) {
    const std::optional<Json> object = objectOf(frame, {"operation", "secret"});
    const std::optional<std::string> name = object ? textField(*object, "operation") : std::nullopt;
    if (!name)
        return std::nullopt;
    for (const auto& [operation, known] : operationNames) {
        if (*name != known)
            continue;
        std::optional<std::string> secret = textField(*object, "secret");
        const bool isSave = operation == Operation::save;
        if (isSave != secret.has_value() || object->size() != (isSave ? 2U : 1U))
            return std::nullopt;
        return Request{.operation = operation, .secret = std::move(secret).value_or("")};
    }
    return std::nullopt;
}

std::string encodeReply(const Reply& reply) {
    Json object = Json::object();
    if (reply.error) {
        object["error"] = *reply.error;
    } else {
        object["ok"] = true;
        json_field::setIfPresent(object, "secret", reply.secret);
    }
    return encodeJson(object);
}

std::optional<Reply> decodeReply(std::string_view frame) {
    const std::optional<Json> object = objectOf(frame, {"ok", "secret", "error"});
    if (!object)
        return std::nullopt;
    Reply reply{.secret = textField(*object, "secret"), .error = textField(*object, "error")};
    const bool ok = object->contains("ok") && object->at("ok") == Json(true);
    // Exactly one of: an error alone, or "ok" with at most a secret.
    if (reply.error ? object->size() != 1 : !ok || object->size() != (reply.secret ? 2U : 1U))
        return std::nullopt;
    return reply;
}

} // namespace nelvo::keychain_wire
