#include "CommandRequest.h"

#include "Base64.h"

namespace nelvo {

using namespace json_field;

Json toJson(const CommandRequest& request) {
    Json json = Json::object();
    json["bookmark"] = encodeBase64(request.bookmark);
    json["command"] = toJson(request.command);
    json["writable"] = request.writable;
    return json;
}

CommandRequest commandRequestFromJson(const Json& json) {
    requireObject(json, "command request");
    auto bookmark = decodeBase64(string(json, "bookmark"));
    if (!bookmark)
        throw RecordError("\"bookmark\" is not Base64");
    return CommandRequest{
        .bookmark = std::move(*bookmark),
        .command = fileCommandFromJson(object(json, "command")),
        .writable = boolean(json, "writable"),
    };
}

} // namespace nelvo
