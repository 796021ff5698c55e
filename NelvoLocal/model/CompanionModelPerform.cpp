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

namespace nelvo {

namespace {

std::optional<QString> qText(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

std::filesystem::path localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The file layer blocks, so it runs on a worker; the flag stays alive for as long as it runs.
// Every value a co_await below needs is named first: GCC 12 destroys temporaries inside a
// co_await expression twice.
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
    const qsizetype index = indexOfFolder(folders_, command.folderId);
    if (index < 0)
        throw FileFailure(FileFailure::accessDenied);
    // A copy: the list may change while the command runs.
    const ApprovedFolder folder = folders_[index];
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
        const QString sha256 = QString::fromStdString(*command.contentSha256);
        co_await BlobTransfer::download(source, staging, *command.contentSizeBytes, sha256);
        FolderWork write = [=](std::filesystem::path root) {
            return onWorker(fileCommand, root, true, stagingPath, cancellation);
        };
        co_return co_await withFolder(folder.id, std::move(write));
    }
    if (command.operation == "read") {
        // Checked before the file is touched: a refused address costs no work.
        const QUrl destination = BlobTransfer::link(qText(command.uploadUrl));
        prepareStagingDirectory(services_.stagingDirectory);
        FolderWork read = [=](std::filesystem::path root) {
            return onWorker(fileCommand, root, false, stagingPath, cancellation);
        };
        const FileResult result = co_await withFolder(folder.id, std::move(read));
        co_await BlobTransfer::upload(staging, destination);
        co_return result;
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
    FolderWork other = [=, writable = folder.writable](std::filesystem::path root) {
        return onWorker(fileCommand, root, writable, std::nullopt, cancellation);
    };
    co_return co_await withFolder(folder.id, std::move(other));
}

Task<FileResult> CompanionModel::withFolder(Uuid id, FolderWork body) {
    const qsizetype index = indexOfFolder(folders_, id);
    if (index < 0)
        throw FileFailure(FileFailure::accessDenied);
    const std::string bookmark = folders_[index].bookmark.toStdString();
    // The resolved folder stays open until the work ends; the work itself reaches the folder by
    // its path again, each step refusing links, so a folder replaced by another meanwhile is
    // refused only where a link took its place.
    auto resolve = [bookmark] {
        return std::make_shared<ResolvedFolder>(resolveBookmark(bookmark));
    };
    const std::shared_ptr<ResolvedFolder> resolved = co_await runOnWorker(std::move(resolve));
    if (resolved->stale) {
        auto renew = [resolved] { return renewBookmark(*resolved); };
        const std::string renewed = co_await runOnWorker(std::move(renew));
        renewFolderBookmark(id, QByteArray::fromStdString(renewed));
    }
    co_return co_await body(resolved->path);
}

void CompanionModel::renewFolderBookmark(const Uuid& id, const QByteArray& bookmark) {
    // Looked up again: the list may have changed while the bookmark was renewed.
    const qsizetype index = indexOfFolder(folders_, id);
    if (index < 0)
        return;
    ApprovedFolders next = folders_;
    next[index].bookmark = bookmark;
    setFolders(std::move(next));
}

} // namespace nelvo
