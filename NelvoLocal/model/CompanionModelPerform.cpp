// Carrying out one acknowledged command inside its approved folder.
#include "CompanionModel.h"
#include "DeferredClose.h"
#include "FileDescriptor.h"
#include "FolderBookmark.h"
#include "FolderFiles.h"
#include "async/Clock.h"
#include "async/Worker.h"
#include "platform/StagingDirectory.h"
#include "transfer/BlobTransfer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <fcntl.h>
#include <unistd.h>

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

// The copy's name goes at once, so the staging folder is clean when the reply leaves; its blocks (a
// copy of up to 5 GB) are freed on a thread of their own, away from the connection.
void removeStagingCopy(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor copy(::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    ::unlink(name.constData());
    DeferredClose::close(std::move(copy));
}

// The file layer's work for one command, run on a worker in the folder as resolved; the flag stays
// alive for as long as it runs.
std::function<FileResult(const ResolvedFolder&)>
fileWork(FileCommand command, bool writable, std::optional<std::filesystem::path> staging,
         std::shared_ptr<CommandCancellation> cancellation) {
    return [=](const ResolvedFolder& folder) {
        return FolderFiles::performIn(command, folder.directory.get(), writable, staging,
                                      *cancellation);
    };
}

// A folder resolved on a worker, and the work done in it there when its bookmark was not stale.
struct FolderJobRun {
    std::shared_ptr<ResolvedFolder> resolved;
    std::optional<FileResult> result;
};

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
    // Only reads and writes put anything there; the others need not pay for a removal.
    if (command.operation == "read" || command.operation == "write")
        removeStagingCopy(staging);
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
        co_return co_await onFolder(folder.id,
                                    fileWork(fileCommand, true, stagingPath, cancellation));
    }
    if (command.operation == "read") {
        // Checked before the file is touched: a refused address costs no work.
        const QUrl destination = BlobTransfer::link(qText(command.uploadUrl));
        prepareStagingDirectory(services_.stagingDirectory);
        FolderJob read = fileWork(fileCommand, false, stagingPath, cancellation);
        const FileResult result = co_await onFolder(folder.id, std::move(read));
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
    co_return co_await onFolder(folder.id,
                                fileWork(fileCommand, folder.writable, std::nullopt, cancellation));
}

std::string CompanionModel::bookmarkOf(Uuid id) const {
    const qsizetype index = indexOfFolder(folders_, id);
    if (index < 0)
        throw FileFailure(FileFailure::accessDenied);
    return folders_[index].bookmark.toStdString();
}

Task<void> CompanionModel::renewIfStale(Uuid id, std::shared_ptr<ResolvedFolder> resolved) {
    if (!resolved->stale)
        co_return;
    auto renew = [resolved] { return renewBookmark(*resolved); };
    const std::string renewed = co_await runOnWorker(std::move(renew));
    renewFolderBookmark(id, QByteArray::fromStdString(renewed));
}

Task<FileResult> CompanionModel::withFolder(Uuid id, FolderWork body) {
    const std::string bookmark = bookmarkOf(id);
    // The resolved folder stays open until the work ends; the work itself reaches the folder by
    // its path again, each step refusing links, so a folder replaced by another meanwhile is
    // refused only where a link took its place.
    auto resolve = [bookmark] {
        return std::make_shared<ResolvedFolder>(resolveBookmark(bookmark));
    };
    const std::shared_ptr<ResolvedFolder> resolved = co_await runOnWorker(std::move(resolve));
    co_await renewIfStale(id, resolved);
    co_return co_await body(resolved->path);
}

Task<FileResult> CompanionModel::onFolder(Uuid id, FolderJob job) {
    const std::string bookmark = bookmarkOf(id);
    // One trip to a worker for both the folder and the work, unless the bookmark must be renewed
    // first (on the main thread, which owns the folder list).
    auto resolveAndWork = [bookmark, job] {
        FolderJobRun run{std::make_shared<ResolvedFolder>(resolveBookmark(bookmark)), {}};
        if (!run.resolved->stale)
            run.result = job(*run.resolved);
        return run;
    };
    FolderJobRun run = co_await runOnWorker(std::move(resolveAndWork));
    if (run.result)
        co_return std::move(*run.result);
    co_await renewIfStale(id, run.resolved);
    auto work = [job, resolved = run.resolved] { return job(*resolved); };
    co_return co_await runOnWorker(std::move(work));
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
