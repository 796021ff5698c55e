#include "FileFailure.h"
#include "FolderFiles.h"
#include "async/SignalWait.h"
#include "async/Worker.h"
#include "transfer/BlobRequests.h"
#include "transfer/BlobSession.h"
#include "transfer/BlobTransfer.h"
#include "transfer/HttpClientError.h"
#include "transfer/StagingTemporary.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace nelvo::BlobTransfer {

namespace {

constexpr int ok = 200;
// What Qt may hold of the body before it is written: it stops reading the socket beyond this.
constexpr qint64 bufferBytes = 4 << 20;

// Writes the body to disk as it arrives, and stops the request once it is longer than announced:
// such a body fails verification anyway, and must not fill the disk first.
class BodyWriter {
public:
    BodyWriter(QNetworkReply* reply, int fd, std::int64_t limit)
        : reply_(reply), fd_(fd), limit_(limit) {}

    void drain() {
        while (!failed() && reply_->bytesAvailable() > 0) {
            const qint64 count = reply_->read(chunk_.data(), chunk_.size());
            if (count <= 0)
                break;
            written_ += count;
            if (written_ > limit_) {
                tooLong_ = true;
            } else if (!writeAll(chunk_.constData(), count)) {
                writeError_ = errno;
            }
            if (failed())
                reply_->abort();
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
    bool writeAll(const char* data, qint64 size) const {
        for (qint64 done = 0; done < size;) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += n;
        }
        return true;
    }

    QNetworkReply* reply_;
    int fd_;
    std::int64_t limit_;
    // One buffer for every chunk: a fresh allocation of this size is a fresh mapping each time.
    QByteArray chunk_{bufferBytes, Qt::Uninitialized};
    std::int64_t written_ = 0;
    bool tooLong_ = false;
    int writeError_ = 0;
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
    try {
        status = co_await httpStatus(reply);
    } catch (const HttpClientError&) {
        writer.throwFailure(); // our own abort, not the network's
        throw;
    }
    writer.drain();
    writer.throwFailure();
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
