#include "FileFailure.h"
#include "async/Worker.h"
#include "transfer/BlobRequests.h"
#include "transfer/BlobSession.h"
#include "transfer/BlobTransfer.h"
#include "transfer/MappedFile.h"
#include "transfer/ReadOnlyFile.h"

#include <QScopeGuard>
#include <memory>
#include <sys/stat.h>

namespace nelvo::BlobTransfer {

namespace {

constexpr int created = 201;

std::optional<std::int64_t> fileSize(const QString& path) {
    struct stat status {};
    if (::stat(path.toUtf8().constData(), &status) != 0)
        return std::nullopt;
    return status.st_size;
}

Task<void> requireCreated(QNetworkReply* reply) {
    const auto release = qScopeGuard([reply] { reply->deleteLater(); });
    if (co_await httpStatus(reply) != created)
        throw FileFailure(FileFailure::io);
}

// One PUT with the file's content as its body, sent from the page cache as it goes out.
Task<void> uploadInOneRequest(const QString& path, const QUrl& url) {
    const auto file = std::make_shared<MappedFile>(path);
    QNetworkRequest request = serviceRequest(url);
    request.setRawHeader("x-ms-blob-type", "BlockBlob");
    QNetworkReply* reply = session().put(request, file->bytes());
    // The connection keeps the mapping until the reply, and with it Qt's hold on the bytes, is
    // gone.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [file](qint64 sent, qint64) { file->release(sent); });
    co_await requireCreated(reply);
}

} // namespace

Task<void> sendToService(QNetworkRequest request, QByteArray body) {
    QNetworkReply* reply = session().put(request, body);
    co_await requireCreated(reply);
}

Task<void> uploadBlocks(ReadOnlyFile& file, std::int64_t size, QUrl url, std::int64_t blockBytes,
                        Send send) {
    QList<QByteArray> blockIds;
    std::int64_t remaining = size;
    while (remaining >= 1) {
        co_await checkCancellation();
        // Objects are named before they meet co_await: GCC 12 destroys temporaries there twice.
        const std::int64_t wanted = std::min(blockBytes, remaining);
        auto readBlock = [&file, wanted] { return file.readUpTo(wanted); };
        QByteArray bytes = co_await runOnWorker(readBlock);
        if (bytes.isEmpty())
            throw FileFailure(FileFailure::io);
        const std::int64_t count = bytes.size();
        const QByteArray blockId = newBlockId();
        QNetworkRequest request = blockRequest(url, QStringLiteral("block"), blockId);
        co_await send(std::move(request), std::move(bytes));
        blockIds.append(blockId);
        remaining -= count;
    }
    co_await checkCancellation();
    // Committing blocks of a file that changed underneath would store a blob that never existed.
    auto readOneMore = [&file] { return file.readUpTo(1); };
    if (!(co_await runOnWorker(readOneMore)).isEmpty())
        throw FileFailure(FileFailure::io);
    QNetworkRequest commit = blockRequest(url, QStringLiteral("blocklist"));
    commit.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml"));
    QByteArray list = blockListBody(blockIds);
    co_await send(std::move(commit), std::move(list));
}

Task<void> upload(QString path, QUrl url) {
    if (isFrontDoor(url.host(QUrl::FullyEncoded).toLower())) {
        const std::optional<std::int64_t> size = fileSize(path);
        if (!size)
            throw FileFailure(FileFailure::io);
        if (*size > blockBytes) {
            ReadOnlyFile file(path);
            const Send send = sendToService;
            co_await uploadBlocks(file, *size, url, blockBytes, send);
            co_return;
        }
    }
    co_await uploadInOneRequest(path, url);
}

} // namespace nelvo::BlobTransfer
