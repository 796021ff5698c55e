#pragma once

#include "async/Task.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

namespace nelvo {
class ReadOnlyFile;
}

// Moves file contents to and from blob storage at URLs the server signs. Requests carry no
// credentials of their own: the signed query string is the authorisation, so a URL is used exactly
// as it came and only gains the parameters a block upload needs.
namespace nelvo::BlobTransfer {

// Blocks of a front-door upload; files up to this size go in one request.
inline constexpr std::int64_t blockBytes = 33'554'432;

// Every request may throw, besides what each operation names: HttpClientError (no HTTP answer),
// TimedOut (60 s without progress, or 170 s in all), TaskCancelled, and std::system_error for a
// local file that cannot be opened, read, written or moved.

// The URL of a transfer, after checking that it is https on port 443 without user info and names
// a storage account host or an upload front door. Throws FileFailure::accessDenied.
QUrl link(const std::optional<QString>& text);

// Whether `host` (lower-case) is one of the upload front doors.
bool isFrontDoor(const std::optional<QString>& host);

// A PUT for `url` with "&comp=<operation>" and, when given, "&blockid=<escaped id>" appended to
// its query. Throws FileFailure::io when the URL has no query.
QNetworkRequest blockRequest(const QUrl& url, const QString& operation,
                             const std::optional<QByteArray>& blockId = std::nullopt);

// Sends one block or block list request with its body; fails unless the service took it.
using Send = std::function<Task<void>(QNetworkRequest request, QByteArray body)>;

// Uploads the file at `path` to `url`: in one PUT (streamed from the file), except to an upload
// front door when the file is larger than one block. FileFailure::io for any status but 201.
Task<void> upload(QString path, QUrl url);

// Sends the next `size` bytes of `file` as blocks of `blockBytes`, then the list that commits them
// in order. FileFailure::io when the file ends early or has grown. Cancellation is honoured before
// each block.
Task<void> uploadBlocks(ReadOnlyFile& file, std::int64_t size, QUrl url, std::int64_t blockBytes,
                        Send send);

// The sender `upload` uses: the shared client, status 201 required.
Task<void> sendToService(QNetworkRequest request, QByteArray body);

// Downloads `url` into a new file at `destination` and checks it has `sizeBytes` bytes with the
// given SHA-256 (hex, either case), hashing the content as it arrives. FileFailure::tooLarge before
// any request for a size out of range; FileFailure::io for any status but 200 or content that does
// not match, in which case the destination stays for the caller to remove. An existing destination
// is never replaced.
Task<void> download(QUrl url, QString destination, std::int64_t sizeBytes, QString sha256);

} // namespace nelvo::BlobTransfer
