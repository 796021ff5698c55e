#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

// Reaching the login session's bus, and the one line that says what to do when it or the Secret
// Service is missing (a server without a desktop has neither until someone starts them).
namespace nelvo::session_bus {

// The session bus, or nothing (the text to show is missingBus()).
std::optional<QDBusConnection> connect();
QString missingBus();

// Whether a Secret Service is running or can be started on `bus`.
bool hasSecretService(const QDBusConnection& bus);
QString missingSecretService();

} // namespace nelvo::session_bus
