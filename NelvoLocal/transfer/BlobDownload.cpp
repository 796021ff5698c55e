#include "FileFailure.h"
#include "FolderFiles.h"
#include "async/SignalWait.h"
#include "async/TaskHandle.h"
#include "async/Worker.h"
#include "transfer/BlobRequests.h"
#include "transfer/BlobSession.h"
#include "transfer/BlobTransfer.h"
#include "transfer/StagingTemporary.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <cerrno>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace nelvo::BlobTransfer {

namespace {

constexpr int ok = 200;
// What Qt may hold of the body before it is written: it stops reading the socket beyond this.
constexpr qint64 bufferBytes = 4 << 20;

// Writes a chunk of the body at the end of the file; the error number, 0 when it was all written.
int writeAll(int fd, const char* data, qint64 size) {
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += n;
    }
    return 0;
}

Task<int> writeOnWorker(int fd, const char* data, qint64 size) {
    auto write = [fd, data, size] { return writeAll(fd, data, size); };
    co_return co_await runOnWorker(std::move(write));
}

// Takes the body from the reply as it arrives and writes it to disk on a worker thread, one chunk
// at a time: a slow disk must not stall the main thread, which the window and the connection
// share. While a chunk is written, Qt holds at most bufferBytes more and then stops reading the
// socket. Stops the request once the body is longer than announced: such a body fails
// verification anyway, and must not fill the disk first.
class BodyWriter {
public:
    BodyWriter(QNetworkReply* reply, int fd, std::int64_t limit)
        : reply_(reply), fd_(fd), limit_(limit) {}

    // Main thread, whenever the reply may hold more of the body.
    void drain() {
        if (writing_ || failed())
            return;
        const qint64 count = reply_->read(chunk_.data(), chunk_.size());
        if (count <= 0)
            return;
        received_ += count;
        if (received_ > limit_) {
            tooLong_ = true;
            reply_->abort();
            return;
        }
        // The chunk stays untouched until this write has ended: drain() waits for it.
        writing_ = spawn(writeOnWorker(fd_, chunk_.constData(), count));
        writing_->onFinished([this] { written(); });
    }

    // Waits until no write is in flight, after writing what the reply still holds when `rest`.
    // Nothing may write to the file once its owner has gone.
    Task<void> finish(bool rest) {
        for (;;) {
            if (rest)
                drain();
            if (!writing_)
                co_return;
            const TaskHandle<int> current = *writing_;
            co_await current.join();
        }
    }

    bool failed() const { return tooLong_ || writeError_ != 0; }
    // After the exchange: the failure that stopped it, if any.
    void throwFailure() const {
        if (tooLong_)
            throw FileFailure(FileFailure::io);
        if (writeError_ != 0)
            throw std::system_error(writeError_, std::generic_category(), "write the download");
    }

private:
    void written() {
        writeError_ = writing_->result();
        writing_.reset();
        if (writeError_ != 0)
            reply_->abort();
        else
            drain();
    }

    QNetworkReply* reply_;
    int fd_;
    std::int64_t limit_;
    // One buffer for every chunk: a fresh allocation of this size is a fresh mapping each time.
    QByteArray chunk_{bufferBytes, Qt::Uninitialized};
    std::int64_t received_ = 0;
    bool tooLong_ = false;
    int writeError_ = 0;
    std::optional<TaskHandle<int>> writing_;
};

// Fetches the body into `temporary`; FileFailure::io unless the answer is 200.
Task<void> fetch(const QUrl& url, const StagingTemporary& temporary, std::int64_t sizeBytes) {
    QNetworkReply* reply = session().get(serviceRequest(url));
    const auto release = qScopeGuard([reply] { reply->deleteLater(); });
    reply->setReadBufferSize(bufferBytes);
    BodyWriter writer(reply, temporary.descriptor(), sizeBytes);
    const ConnectionGuard writing{QObject::connect(reply, &QNetworkReply::readyRead,
                                                   QCoreApplication::instance(),
                                                   [&writer] { writer.drain(); })};
    int status = 0;
    std::exception_ptr failure;
    try {
        status = co_await httpStatus(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await writer.finish(!failure);
    writer.throwFailure(); // our own abort explains a network error
    if (failure)
        std::rethrow_exception(failure);
    if (status != ok)
        throw FileFailure(FileFailure::io);
}

} // namespace

Task<void> download(QUrl url, QString destination, std::int64_t sizeBytes, QString sha256) {
    if (sizeBytes < 0 || sizeBytes > FolderFiles::maxBytes)
        throw FileFailure(FileFailure::tooLarge);
    {
        StagingTemporary temporary(destination);
        co_await fetch(url, temporary, sizeBytes);
        temporary.moveIntoPlace();
    }
    auto verify = [destination, sizeBytes](std::stop_token stop) {
        return digest(destination, sizeBytes, stop);
    };
    const Digest content = co_await runOnWorker(std::move(verify));
    if (content.bytes != sizeBytes || content.sha256 != sha256.toLower())
        throw FileFailure(FileFailure::io);
}

} // namespace nelvo::BlobTransfer
