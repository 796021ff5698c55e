#pragma once

#include "ConnectionError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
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

    // The keychain operations run asynchronously on the calling thread's event loop and never block
    // it; call them from the main thread. `done` runs once, on that thread, unless `context` is
    // destroyed first.

    // The stored connection, or nothing on any problem: no item, no Secret Service, a locked
    // keyring, or data that does not decode.
    static void load(QObject* context, std::function<void(std::optional<Connection>)> done);
    // Stores this connection, replacing the stored one in place. Fails with
    // ConnectionError::keychain when the Secret Service is missing or refuses; the stored item is
    // then unchanged. There is deliberately no fallback to a file.
    void save(QObject* context, std::function<void(std::optional<ConnectionError>)> done) const;
    // Deletes the stored item; the outcome is not reported, only that the attempt is over.
    static void deleteStored(QObject* context, std::function<void()> done);

    friend bool operator==(const Connection&, const Connection&) = default;
};

} // namespace nelvo
