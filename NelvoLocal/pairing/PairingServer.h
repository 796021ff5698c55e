#pragma once

#include <QString>

namespace nelvo::PairingServer {

// Whether the URL `text` is the API base of a server the companion may ever enroll with: https
// (written so, in lower case) on the default port, an allowed host, the path "/api/v1" exactly,
// and nothing else (no user, query or fragment).
bool isAllowed(const QString& text);

} // namespace nelvo::PairingServer
