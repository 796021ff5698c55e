// Carrying out one acknowledged command inside its approved folder.
#include "CompanionModel.h"
#include "FolderBookmark.h"
#include "FolderFiles.h"
#include "async/Clock.h"
#include "async/Worker.h"
#include "platform/StagingDirectory.h"
#include "transfer/BlobTransfer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <algorithm>

namespace nelvo {

namespace {

const ApprovedFolder* folderWithId(const ApprovedFolders& folders, const Uuid& id) {
    const auto found =
        std::find_if(folders.begin(), folders.end(),
                     [&id](const ApprovedFolder& folder) { return folder.id == id; });
    return found == folders.end() ? nullptr : &*found;
}

std::optional<QString> qText(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

std::filesystem::path localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The file layer blocks, so it runs on a worker; the flag stays alive for as long as it runs.
Task<FileResult> onWorker(FileCommand command, std::filesystem::path root, bool writable,
                          std::optional<std::filesystem::path> staging,
                          std::shared_ptr<CommandCancellation> cancellation) {
    auto work = [=] {
        return FolderFiles::perform(command, root, writable, staging, *cancellation);
    };
    co_return co_await runOnWorker(std::move(work));
}

} // namespace

Task<FileResult> CompanionModel::perform(DeviceCommand command,
                                         std::shared_ptr<CommandCancellation> cancellation) {
    if (paused_)
        throw FileFailure(FileFailure::accessDenied);
    const ApprovedFolder* found = folderWithId(folders_, command.folderId);
    if (!found)
        throw FileFailure(FileFailure::accessDenied);
    // A copy: the list may change while the command runs.
    const ApprovedFolder folder = *found;
    const QString staging =
        QDir(services_.stagingDirectory).filePath(QString::fromStdString(command.id.text()));
    setWorkingIn(folder.name);
    // The work may end after the model has gone (it is stopped, but finishes on its own turn).
    const QPointer<CompanionModel> alive(this);

    std::exception_ptr failure;
    FileResult result;
    try {
        result = co_await dispatch(command, folder, staging, std::move(cancellation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive && paused_)
        setStatus(Status::paused);
    else if (alive && online_)
        setStatus(Status::connected);
    QFile::remove(staging);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

Task<FileResult> CompanionModel::dispatch(const DeviceCommand& command,
                                          const ApprovedFolder& folder, const QString& staging,
                                          std::shared_ptr<CommandCancellation> cancellation) {
    const FileCommand fileCommand = command.fileCommand(Clock::current().wallNow());
    const std::filesystem::path stagingPath = localPath(staging);
    if (command.operation == "write") {
        if (!folder.writable || !command.contentSizeBytes || !command.contentSha256)
            throw FileFailure(FileFailure::accessDenied);
        const QUrl source = BlobTransfer::link(qText(command.contentUrl));
        prepareStagingDirectory(services_.stagingDirectory);
        co_await BlobTransfer::download(source, staging, *command.contentSizeBytes,
                                        QString::fromStdString(*command.contentSha256));
        FolderWork write = [=](std::filesystem::path root) {
            return onWorker(fileCommand, root, true, stagingPath, cancellation);
        };
        co_return co_await withFolder(folder.id, std::move(write));
    }
    if (command.operation == "read") {
        // Checked before the file is touched: a refused address costs no work.
        const QUrl destination = BlobTransfer::link(qText(command.uploadUrl));
        prepareStagingDirectory(services_.stagingDirectory);
        FolderWork readToStaging = [=](std::filesystem::path root) {
            return onWorker(fileCommand, root, false, stagingPath, cancellation);
        };
        const FileResult read = co_await withFolder(folder.id, std::move(readToStaging));
        co_await BlobTransfer::upload(staging, destination);
        co_return read;
    }
    if (command.operation == "command") {
        if (!commandsAvailable_ || !folder.commands.value_or(false) || !folder.writable ||
            !services_.connectCommandService)
            throw FileFailure(FileFailure::accessDenied);
        const CommandClient client(services_.connectCommandService);
        FolderWork shell = [=](std::filesystem::path root) {
            return client.run(fileCommand, root, true);
        };
        co_return co_await withFolder(folder.id, std::move(shell));
    }
    // The file layer refuses what it does not know and what the access level forbids.
    FolderWork fileWork = [=, writable = folder.writable](std::filesystem::path root) {
        return onWorker(fileCommand, root, writable, std::nullopt, cancellation);
    };
    co_return co_await withFolder(folder.id, std::move(fileWork));
}

Task<FileResult> CompanionModel::withFolder(Uuid id, FolderWork body) {
    const ApprovedFolder* folder = folderWithId(folders_, id);
    if (!folder)
        throw FileFailure(FileFailure::accessDenied);
    const std::string bookmark = folder->bookmark.toStdString();
    // Held open until the work ends, so the folder cannot be swapped while in use.
    // Named before their co_await: GCC 12 destroys a capturing lambda there twice.
    auto resolve = [bookmark] { return resolveBookmark(bookmark); };
    const auto resolved =
        std::make_shared<ResolvedFolder>(co_await runOnWorker(std::move(resolve)));
    if (resolved->stale) {
        auto renew = [resolved] { return renewBookmark(*resolved); };
        const std::string renewed = co_await runOnWorker(std::move(renew));
        renewFolderBookmark(id, QByteArray::fromStdString(renewed));
    }
    co_return co_await body(resolved->path);
}

void CompanionModel::renewFolderBookmark(const Uuid& id, const QByteArray& bookmark) {
    // Looked up again: the list may have changed while the bookmark was renewed.
    const ApprovedFolder* folder = folderWithId(folders_, id);
    if (!folder)
        return;
    ApprovedFolders next = folders_;
    next[folder - folders_.data()].bookmark = bookmark;
    setFolders(std::move(next));
}

} // namespace nelvo
