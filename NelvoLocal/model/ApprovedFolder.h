#pragma once

#include "Uuid.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace nelvo {

// One folder the user approved. The server names it by `id`; the bookmark is the only way back to
// the directory in a later run.
struct ApprovedFolder {
    // At most this many folders are approved at once.
    static constexpr qsizetype maxCount = 16;
    // Names are cut to this many characters.
    static constexpr qsizetype maxNameCharacters = 100;

    Uuid id;
    QString name;
    QByteArray bookmark;
    bool writable = false;
    // Shell commands may run in the folder; absent counts as false.
    std::optional<bool> commands;

    bool operator==(const ApprovedFolder&) const = default;

    // The display name for a directory at `path`: its last component, cut to maxNameCharacters.
    static QString nameFor(const QString& path);
};

using ApprovedFolders = QList<ApprovedFolder>;

// The position of the folder with this id; -1 when there is none.
qsizetype indexOfFolder(const ApprovedFolders& folders, const Uuid& id);

// The stored form: one JSON array of {"id", "name", "bookmark" (Base64), "writable", "commands"},
// ids upper-case, "commands" left out when absent.
QByteArray encodeFolders(const ApprovedFolders& folders);
// The whole list, or nothing when any element is unreadable: a half-read list would silently drop
// folders the user approved.
std::optional<ApprovedFolders> decodeFolders(QByteArrayView bytes);

} // namespace nelvo

Q_DECLARE_METATYPE(nelvo::ApprovedFolder)
