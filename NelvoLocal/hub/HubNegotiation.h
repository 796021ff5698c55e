#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace nelvo::hub_negotiation {

// Where negotiation is posted: the hub URL's path plus "/negotiate", its query kept, with
// negotiateVersion=1 added.
QUrl negotiateUrl(const QUrl& hubUrl);

// The WebSocket URL of a negotiated connection: ws/wss for http/https, with id=<token> added.
QUrl webSocketUrl(const QUrl& hubUrl, const QString& connectionToken);

// Reads a successful negotiation answer and returns the token to connect with. Throws HubError:
// the server's "error" field, a redirect to another service (the device token stays with the
// server it belongs to), no WebSocket transport, or an unreadable body.
QString connectionToken(const QByteArray& body);

// The text of a refused request: what was refused, the HTTP status written as '401', and the
// start of the server's answer, so that a failure can be classified from its text. A 401 is
// raised as unauthorized directly.
[[noreturn]] void throwRefusal(const char* step, int httpStatus, const QByteArray& body);

} // namespace nelvo::hub_negotiation
