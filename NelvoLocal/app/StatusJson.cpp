#include "StatusJson.h"

#include "FolderBookmark.h"

#include <QFile>
#include <QJsonArray>

namespace nelvo {

namespace {

QString pathOf(const ApprovedFolder& folder) {
    try {
        return QFile::decodeName(bookmarkedPath(folder.bookmark.toStdString()).c_str());
    } catch (const BookmarkError&) {
        return {};
    }
}

} // namespace

QString accessName(FolderAccess access) {
    switch (access) {
    case FolderAccess::view:
        return QStringLiteral("view");
    case FolderAccess::edit:
        return QStringLiteral("edit");
    case FolderAccess::full:
        return QStringLiteral("full");
    }
    return {};
}

std::optional<FolderAccess> accessNamed(const QString& name) {
    for (const FolderAccess access : {FolderAccess::view, FolderAccess::edit, FolderAccess::full})
        if (accessName(access) == name)
            return access;
    return std::nullopt;
}

QJsonObject statusJson(const CompanionModel& model) {
    QJsonArray folders;
    for (const ApprovedFolder& folder : model.folders())
        folders.append(QJsonObject{{QStringLiteral("id"), QString::fromStdString(folder.id.text())},
                                   {QStringLiteral("name"), folder.name},
                                   {QStringLiteral("path"), pathOf(folder)},
                                   {QStringLiteral("access"), accessName(accessOf(folder))}});
    return {{QStringLiteral("paired"), model.paired()},
            {QStringLiteral("online"), model.online()},
            {QStringLiteral("paused"), model.paused()},
            {QStringLiteral("loading"), model.loading()},
            {QStringLiteral("connecting"), model.connecting()},
            {QStringLiteral("busy"), model.busy()},
            {QStringLiteral("status"), model.status()},
            {QStringLiteral("statusIsRoutine"), model.statusIsRoutine()},
            {QStringLiteral("commandsAvailable"), model.commandsAvailable()},
            {QStringLiteral("commandStatus"), model.commandStatus()},
            {QStringLiteral("launchAtLogin"), model.launchAtLogin()},
            {QStringLiteral("folders"), folders}};
}

} // namespace nelvo
