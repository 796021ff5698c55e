#include "DeviceReport.h"

#include "CharacterCount.h"
#include "InternetTime.h"

#include <QString>

namespace nelvo {

using namespace json_field;

namespace {

constexpr int reportedNameCharacters = 100;

} // namespace

std::string DeviceReport::reportedName(std::string_view systemName) {
    if (systemName.empty())
        return "Mac";
    const QString name = QString::fromUtf8(systemName.data(), qsizetype(systemName.size()));
    // Characters as people count them: a flag or an accented letter is one, never cut in half.
    return leadingCharacters(name, reportedNameCharacters).toString().toStdString();
}

Json toJson(const FolderMetadata& folder) {
    return Json{{"id", folder.id.text()},
                {"name", folder.name},
                {"writable", folder.writable},
                {"commandsAllowed", folder.commandsAllowed}};
}

Json toJson(const ReportRecovery& recovery) {
    Json json = Json::object();
    json["id"] = recovery.id.text();
    json["failedAt"] = formatInternetTime(recovery.failedAt);
    json["source"] = recovery.source;
    json["reason"] = recovery.reason;
    setIfPresent(json, "appVersion", recovery.appVersion);
    json["attempts"] = recovery.attempts;
    return json;
}

Json toJson(const DeviceReport& report) {
    Json folders = Json::array();
    for (const auto& folder : report.folders)
        folders.push_back(toJson(folder));
    Json json = Json::object();
    json["protocolVersion"] = report.protocolVersion;
    json["name"] = report.name;
    json["folders"] = std::move(folders);
    json["paused"] = report.paused;
    if (report.recovery)
        json["recovery"] = toJson(*report.recovery);
    return json;
}

} // namespace nelvo
