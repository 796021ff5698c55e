#include "DeviceCommand.h"

#include "InternetTime.h"
#include "ProtocolLimits.h"

namespace nelvo {

using namespace json_field;

std::optional<WallTime> DeviceCommand::expiry() const {
    return parseInternetTime(expiresAt);
}

FileCommand DeviceCommand::fileCommand(WallTime startedAt) const {
    return FileCommand{
        .id = id,
        .threadId = threadId,
        .folderId = folderId,
        .operation = operation,
        .path = path,
        .expectedVersion = expectedVersion,
        .command = command,
        .contentSizeBytes = contentSizeBytes,
        .contentSha256 = contentSha256,
        .deadline = startedAt + (fileOperationNamed(operation) == FileOperation::command
                                     ? limits::shellCommand
                                     : limits::fileOperation),
    };
}

DeviceCommand deviceCommandFromJson(const Json& json) {
    requireObject(json, "device command");
    return DeviceCommand{
        .id = uuid(json, "id"),
        .threadId = uuid(json, "threadId"),
        .folderId = uuid(json, "folderId"),
        .operation = string(json, "operation"),
        .path = string(json, "path"),
        .expectedVersion = optionalString(json, "expectedVersion"),
        .command = optionalString(json, "command"),
        .expiresAt = string(json, "expiresAt"),
        .contentSizeBytes = optionalInt64(json, "contentSizeBytes"),
        .contentSha256 = optionalString(json, "contentSha256"),
        .contentUrl = optionalString(json, "contentUrl"),
        .uploadUrl = optionalString(json, "uploadUrl"),
    };
}

DeviceWelcome deviceWelcomeFromJson(const Json& json) {
    requireObject(json, "device welcome");
    DeviceWelcome welcome{.rotateCredential = boolean(json, "rotateCredential")};
    for (const Json& command : array(json, "queued"))
        welcome.queued.push_back(deviceCommandFromJson(command));
    return welcome;
}

Json toJson(const DeviceCommand& command) {
    Json json = Json::object();
    json["id"] = command.id.text();
    json["threadId"] = command.threadId.text();
    json["folderId"] = command.folderId.text();
    json["operation"] = command.operation;
    json["path"] = command.path;
    setIfPresent(json, "expectedVersion", command.expectedVersion);
    setIfPresent(json, "command", command.command);
    json["expiresAt"] = command.expiresAt;
    setIfPresent(json, "contentSizeBytes", command.contentSizeBytes);
    setIfPresent(json, "contentSha256", command.contentSha256);
    setIfPresent(json, "contentUrl", command.contentUrl);
    setIfPresent(json, "uploadUrl", command.uploadUrl);
    return json;
}

Json toJson(const DeviceWelcome& welcome) {
    Json queued = Json::array();
    for (const auto& command : welcome.queued)
        queued.push_back(toJson(command));
    return Json{{"rotateCredential", welcome.rotateCredential}, {"queued", std::move(queued)}};
}

} // namespace nelvo
