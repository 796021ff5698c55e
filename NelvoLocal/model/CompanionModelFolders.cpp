// The operations that change the approved folders.
#include "CompanionModel.h"
#include "FolderBookmark.h"
#include "async/Worker.h"

#include <QFile>

namespace nelvo {

Task<std::optional<Uuid>> CompanionModel::addFolder() {
    const auto atLimit = [this] {
        if (folders_.size() < ApprovedFolder::maxCount)
            return false;
        setStatus(Status::folderLimit);
        return true;
    };
    if (atLimit())
        co_return std::nullopt;
    const std::optional<QString> path =
        co_await services_.prompts->chooseFolder(Texts::folderChoice());
    if (!path || path->isEmpty())
        co_return std::nullopt;
    auto work = [chosen = QFile::encodeName(*path).toStdString()]() -> std::optional<std::string> {
        try {
            return makeBookmark(chosen);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const std::optional<std::string> bookmark = co_await runOnWorker(std::move(work));
    if (!bookmark) {
        setStatus(Status::folderNotApproved);
        co_return std::nullopt;
    }
    // Other front ends may have added folders while the picker was open; the limit still holds.
    if (atLimit())
        co_return std::nullopt;
    const Uuid id = Uuid::random();
    ApprovedFolders next = folders_;
    next.append({.id = id,
                 .name = ApprovedFolder::nameFor(*path),
                 .bookmark = QByteArray::fromStdString(*bookmark),
                 .writable = false,
                 .commands = false});
    setFolders(std::move(next));
    co_return id;
}

Task<void> CompanionModel::setAccess(Uuid id, FolderAccess access) {
    qsizetype index = indexOfFolder(folders_, id);
    if (index < 0 || accessOf(folders_[index]) == access)
        co_return;
    if (access != FolderAccess::full) {
        cancelCurrentCommand();
        assignFlags(index, writableAt(access), folders_[index].commands);
        assignFlags(index, writableAt(access), false);
        co_return;
    }
    if (!commandsAvailable_)
        co_return;
    Question question = Texts::fullAccess(folders_[index].name);
    question.subject = QString::fromStdString(id.text());
    if (!co_await services_.prompts->confirm(std::move(question)))
        co_return;
    // The list may have changed while the question was open: write to the folder that was asked
    // about, wherever it is now, and never to whatever took its place.
    index = indexOfFolder(folders_, id);
    if (index < 0)
        co_return;
    assignFlags(index, true, folders_[index].commands);
    assignFlags(index, true, true);
}

void CompanionModel::assignFlags(qsizetype index, bool writable, std::optional<bool> commands) {
    ApprovedFolders next = folders_;
    next[index].writable = writable;
    next[index].commands = commands;
    setFolders(std::move(next));
}

void CompanionModel::removeFolder(const Uuid& id) {
    cancelCurrentCommand();
    ApprovedFolders next = folders_;
    next.removeIf([&id](const ApprovedFolder& folder) { return folder.id == id; });
    setFolders(std::move(next));
}

Task<void> CompanionModel::confirmFolders(QUrl server, QString subject) {
    if (folders_.isEmpty())
        co_return;
    Question question = Texts::keepFolders(server);
    question.subject = std::move(subject);
    if (!co_await services_.prompts->confirm(std::move(question))) {
        setFolders({});
        co_return;
    }
    for (qsizetype index = 0; index < folders_.size(); ++index) {
        assignFlags(index, false, folders_[index].commands);
        assignFlags(index, false, false);
    }
}

} // namespace nelvo
