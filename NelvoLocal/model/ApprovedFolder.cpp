#include "ApprovedFolder.h"

#include "Base64.h"
#include "CharacterCount.h"
#include "Json.h"
#include "StoredJson.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace nelvo {

using namespace json_field;

QString ApprovedFolder::nameFor(const QString& path) {
    const QString cleaned = QDir::cleanPath(path);
    const QString last = QFileInfo(cleaned).fileName();
    // The root directory has no last component: it is called by its path, as file managers do.
    return leadingCharacters(last.isEmpty() ? cleaned : last, maxNameCharacters).toString();
}

QByteArray encodeFolders(const ApprovedFolders& folders) {
    Json list = Json::array();
    for (const ApprovedFolder& folder : folders) {
        Json element = Json::object();
        element["id"] = folder.id.text();
        element["name"] = folder.name.toStdString();
        element["bookmark"] =
            encodeBase64(std::string_view(folder.bookmark.constData(), folder.bookmark.size()));
        element["writable"] = folder.writable;
        setIfPresent(element, "commands", folder.commands);
        list.push_back(std::move(element));
    }
    return QByteArray::fromStdString(encodeJson(list));
}

namespace {

ApprovedFolder folderFromJson(const Json& element) {
    requireObject(element, "folder");
    const std::optional<std::string> bookmark = decodeBase64(string(element, "bookmark"));
    if (!bookmark)
        throw RecordError("the folder's bookmark is not Base64");
    return ApprovedFolder{
        .id = uuid(element, "id"),
        .name = QString::fromStdString(string(element, "name")),
        .bookmark = QByteArray::fromStdString(*bookmark),
        .writable = boolean(element, "writable"),
        .commands = optionalBoolean(element, "commands"),
    };
}

ApprovedFolders foldersFromJson(const Json& list) {
    if (!list.is_array())
        throw RecordError("the folder list is not a JSON array");
    ApprovedFolders folders;
    for (const Json& element : list)
        folders.append(folderFromJson(element));
    return folders;
}

} // namespace

std::optional<ApprovedFolders> decodeFolders(QByteArrayView bytes) {
    return readStoredJson(bytes, &foldersFromJson);
}

qsizetype indexOfFolder(const ApprovedFolders& folders, const Uuid& id) {
    const auto found =
        std::find_if(folders.begin(), folders.end(),
                     [&id](const ApprovedFolder& folder) { return folder.id == id; });
    return found == folders.end() ? -1 : found - folders.begin();
}

} // namespace nelvo
