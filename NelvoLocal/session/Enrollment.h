#pragma once

#include "async/Task.h"
#include "pairing/PairingCode.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <chrono>

class QNetworkAccessManager;
class QObject;

namespace nelvo::enrollment {

// The server answers the enrollment request within this, or the pairing fails.
inline constexpr std::chrono::seconds timeout{60};
// The largest answer body that can carry a device token; a longer one is refused unread.
inline constexpr qsizetype maxBodyBytes = 4095;

// What the server answered: its HTTP status and at most maxBodyBytes + 1 bytes of the body, so a
// body over the limit is recognised without being read whole.
struct Answer {
    int status = 0;
    QByteArray body;
};

// POST baseURL + "localDevice/enroll" with the pairing token in "nv-local-device-token", no body.
QNetworkRequest request(const PairingCode& code);

// The device token of an answer: status 200, a body of at most maxBodyBytes, a JSON object whose
// "token" is text. Anything else throws ConnectionError::transport.
QString deviceToken(const Answer& answer);

// The HTTP client enrollment uses: nothing kept on disk or in memory between requests (no cookies,
// no cache), and every redirect refused (a 3xx is an answer like any other, and not 200).
QNetworkAccessManager* makeSession(QObject* parent);

// Sends `request` and collects the answer. A request that ends without an HTTP answer (no network,
// TLS refused) throws ConnectionError::transport, the time limit TimedOut; cancelling the task
// aborts the request.
Task<Answer> send(QNetworkAccessManager& session, QNetworkRequest request);

} // namespace nelvo::enrollment
