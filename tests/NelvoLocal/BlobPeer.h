#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The blob peer of the hermetic test environment (tests/peers/blob), driven through its loopback
// control. Every call blocks until the peer has answered and fails the test if it cannot.
namespace nelvo::test::BlobPeer {

inline const QString storageHost = QStringLiteral("nelvoaccount.blob.core.windows.net");
inline const QString frontDoorHost = QStringLiteral("upload.nelvo.com");

struct SasOptions {
    QString permissions = QStringLiteral("rcw");
    bool expired = false;
};

// A signed URL for `blob` on `host`.
QUrl sas(const QString& host, const QString& blob, const SasOptions& options = {});
// Stores `content` as `blob`, as the server would before a write.
void put(const QString& host, const QString& blob, const QByteArray& content);
// The blob's content; nullopt when there is no such blob.
std::optional<QByteArray> get(const QString& host, const QString& blob);
// The committed blocks, in order: [{"name": id, "size": n}, …].
QJsonArray blocks(const QString& host, const QString& blob);
// The requests the service received for `blob`, as "METHOD comp=…&blockid=…" (SAS left out).
QStringList requests(const QString& blob);
// A URL on the refusal server answering `status` with `body` (and a Location when given).
QUrl refusal(int status, const QByteArray& body = {}, const QUrl& location = {});
// A URL on the refusal server that takes the request and never answers.
QUrl stall();

} // namespace nelvo::test::BlobPeer
