#include "FileFailure.h"
#include "FolderFiles.h"
#include "async/Errors.h"
#include "transfer/BlobGet.h"
#include "transfer/BlobTransfer.h"
#include "transfer/DigestingFileWriter.h"
#include "transfer/StagingTemporary.h"

#include <optional>

namespace nelvo::BlobTransfer {

namespace {

constexpr long ok = 200;

struct Digest {
    QString sha256; // lower-case hex
    std::int64_t bytes;
};

// Fetches the body into `fd`, hashing it on the way; FileFailure::io unless the answer is 200.
// Stops the request once the body is longer than `limit`: such a body fails verification anyway,
// and must not fill the disk first.
Task<Digest> fetch(const QUrl& url, int fd, std::int64_t limit) {
    DigestingFileWriter writer(fd);
    std::int64_t received = 0;
    bool tooLong = false;
    const auto receive = [&](const char* data, std::size_t size) {
        received += static_cast<std::int64_t>(size);
        tooLong = received > limit;
        return !tooLong && writer.append(data, size);
    };
    BlobGet get(url, receive, [&writer] { writer.close(); });
    std::optional<BlobGet::Outcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await get.finished();
    } catch (...) {
        failure = std::current_exception();
    }
    // Our own stop explains whatever else went wrong.
    if (tooLong)
        throw FileFailure(FileFailure::io);
    if (writer.failure())
        std::rethrow_exception(writer.failure());
    if (failure)
        std::rethrow_exception(failure);
    if (outcome->timedOut)
        throw TimedOut();
    if (outcome->status == 0)
        throw clientError(*outcome);
    if (outcome->status != ok)
        throw FileFailure(FileFailure::io);
    // A body cut short is what verification finds, as for any other content that does not match.
    co_return Digest{QString::fromStdString(writer.sha256()), writer.bytes()};
}

} // namespace

Task<void> download(QUrl url, QString destination, std::int64_t sizeBytes, QString sha256) {
    if (sizeBytes < 0 || sizeBytes > FolderFiles::maxBytes)
        throw FileFailure(FileFailure::tooLarge);
    std::optional<Digest> content;
    {
        StagingTemporary temporary(destination);
        content = co_await fetch(url, temporary.descriptor(), sizeBytes);
        temporary.moveIntoPlace();
    }
    if (content->bytes != sizeBytes || content->sha256 != sha256.toLower())
        throw FileFailure(FileFailure::io);
}

} // namespace nelvo::BlobTransfer
