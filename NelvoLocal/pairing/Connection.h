#pragma once

#include "ConnectionError.h"
#include "async/Task.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace nelvo {

// The device's credential: the server's API base and the device token enrollment issued. It lives
// in one Secret Service item (service "com.nelvo.local", key "device") and nowhere else.
struct Connection {
    QUrl baseURL;
    QString token;

    // {"baseURL": …, "token": …}
    QByteArray toJson() const;
    // Nothing unless `bytes` is a JSON object with both keys as text and a valid URL.
    static std::optional<Connection> fromJson(QByteArrayView bytes);

    // The keychain operations run on the main thread's event loop and never block it; call them
    // from the main thread.

    // The stored connection, or nothing on any problem: no item, no Secret Service, a locked
    // keyring, or data that does not decode. Cancelling ends the wait at once.
    static Task<std::optional<Connection>> load();
    // Stores this connection (copied at the call), replacing the stored one in place. Throws
    // ConnectionError::keychain when the Secret Service is missing or refuses; the stored item is
    // then unchanged. There is deliberately no fallback to a file. Runs to its outcome even when
    // the task is cancelled, so the caller always learns whether the credential was replaced.
    Task<void> save() const;
    // Deletes the stored item; whatever the Secret Service answers is ignored. Like saving, it
    // runs to its end.
    static Task<void> deleteStored();

    friend bool operator==(const Connection&, const Connection&) = default;
};

} // namespace nelvo
