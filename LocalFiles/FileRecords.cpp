#include "FileRecords.h"

namespace nelvo {

using namespace json_field;

namespace {

WallTime deadline(const Json& json) {
    const double seconds = number(json, "deadline");
    if (!isWithinClockRange(seconds))
        throw RecordError("\"deadline\" is out of range");
    return fromSecondsSinceReferenceDate(seconds);
}

} // namespace

Json toJson(const FileCommand& command) {
    Json json = Json::object();
    json["id"] = command.id.text();
    json["threadId"] = command.threadId.text();
    json["folderId"] = command.folderId.text();
    json["operation"] = command.operation;
    json["path"] = command.path;
    setIfPresent(json, "expectedVersion", command.expectedVersion);
    setIfPresent(json, "command", command.command);
    setIfPresent(json, "contentSizeBytes", command.contentSizeBytes);
    setIfPresent(json, "contentSha256", command.contentSha256);
    json["deadline"] = secondsSinceReferenceDate(command.deadline);
    return json;
}

Json toJson(const FileEntry& entry) {
    return Json{{"name", entry.name}, {"directory", entry.directory}};
}

Json toJson(const FileResult& result) {
    Json json = Json::object();
    setIfPresent(json, "version", result.version);
    setIfPresent(json, "sizeBytes", result.sizeBytes);
    if (result.entries) {
        Json entries = Json::array();
        for (const auto& entry : *result.entries)
            entries.push_back(toJson(entry));
        json["entries"] = std::move(entries);
    }
    setIfPresent(json, "truncated", result.truncated);
    setIfPresent(json, "saved", result.saved);
    setIfPresent(json, "stdout", result.stdoutText);
    setIfPresent(json, "stderr", result.stderrText);
    setIfPresent(json, "exitCode", result.exitCode);
    return json;
}

Json toJson(const FileReply& reply) {
    Json json = Json::object();
    json["id"] = reply.id.text();
    json["success"] = reply.success;
    setIfPresent(json, "error", reply.error);
    json["result"] = toJson(reply.result);
    return json;
}

FileCommand fileCommandFromJson(const Json& json) {
    requireObject(json, "file command");
    return FileCommand{
        .id = uuid(json, "id"),
        .threadId = uuid(json, "threadId"),
        .folderId = uuid(json, "folderId"),
        .operation = string(json, "operation"),
        .path = string(json, "path"),
        .expectedVersion = optionalString(json, "expectedVersion"),
        .command = optionalString(json, "command"),
        .contentSizeBytes = optionalInt64(json, "contentSizeBytes"),
        .contentSha256 = optionalString(json, "contentSha256"),
        .deadline = deadline(json),
    };
}

FileEntry fileEntryFromJson(const Json& json) {
    requireObject(json, "file entry");
    return FileEntry{.name = string(json, "name"), .directory = boolean(json, "directory")};
}

FileResult fileResultFromJson(const Json& json) {
    requireObject(json, "file result");
    FileResult result;
    result.version = optionalString(json, "version");
    result.sizeBytes = optionalInt64(json, "sizeBytes");
    if (find(json, "entries")) {
        std::vector<FileEntry> entries;
        for (const auto& entry : array(json, "entries"))
            entries.push_back(fileEntryFromJson(entry));
        result.entries = std::move(entries);
    }
    result.truncated = optionalBoolean(json, "truncated");
    result.saved = optionalBoolean(json, "saved");
    result.stdoutText = optionalString(json, "stdout");
    result.stderrText = optionalString(json, "stderr");
    result.exitCode = optionalInt32(json, "exitCode");
    return result;
}

FileReply fileReplyFromJson(const Json& json) {
    requireObject(json, "file reply");
    return FileReply{
        .id = uuid(json, "id"),
        .success = boolean(json, "success"),
        .error = optionalString(json, "error"),
        .result = fileResultFromJson(object(json, "result")),
    };
}

} // namespace nelvo
