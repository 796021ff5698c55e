#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>

// The parts every blob request shares. Internal to the transfer code and its tests.
namespace nelvo::BlobTransfer {

inline constexpr char serviceVersionHeader[] = "x-ms-version";
inline constexpr char serviceVersion[] = "2023-11-03";

// A request (any method) with the service version, no redirects followed, no cache and no cookies
// either way.
QNetworkRequest serviceRequest(const QUrl& url);

// A fresh block identifier: the Base64 of a new upper-case UUID text, always 48 characters.
QByteArray newBlockId();

// "<BlockList><Uncommitted>id</Uncommitted>…</BlockList>" in the order given, no white space.
QByteArray blockListBody(const QList<QByteArray>& blockIds);

} // namespace nelvo::BlobTransfer
