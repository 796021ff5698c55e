#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

// Moves file contents to and from blob storage at URLs the server signs. Requests carry no
// credentials of their own: the signed query string is the authorisation, so a URL is used exactly
// as it came and only gains the parameters a block upload needs.
namespace nelvo::BlobTransfer {

// Blocks of a front-door upload; files up to this size go in one request.
inline constexpr std::int64_t blockBytes = 33'554'432;

// The URL of a transfer, after checking that it is https on port 443 without user info and names
// a storage account host or an upload front door. Throws FileFailure::accessDenied.
QUrl link(const std::optional<QString>& text);

// Whether `host` (lower-case) is one of the upload front doors.
bool isFrontDoor(const std::optional<QString>& host);

// A PUT for `url` with "&comp=<operation>" and, when given, "&blockid=<escaped id>" appended to
// its query. Throws FileFailure::io when the URL has no query.
QNetworkRequest blockRequest(const QUrl& url, const QString& operation,
                             const std::optional<QByteArray>& blockId = std::nullopt);

} // namespace nelvo::BlobTransfer
