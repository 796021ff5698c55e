#pragma once

#include <QUrl>

namespace nelvo::PairingServer {

// Whether `url` is the API base of a server the companion may ever enroll with: https on the
// default port, an allowed host, the path "/api/v1" exactly, and nothing else (no user, query or
// fragment).
bool isAllowed(const QUrl& url);

} // namespace nelvo::PairingServer
