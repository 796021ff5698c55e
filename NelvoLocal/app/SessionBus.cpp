#include "SessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace nelvo::session_bus {

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

} // namespace

std::optional<QDBusConnection> connect() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

QString missingBus() {
    return QStringLiteral(
        "no session bus (DBUS_SESSION_BUS_ADDRESS is unset or unreachable); without a desktop, "
        "log in with a systemd user session (loginctl enable-linger $USER) or run "
        "dbus-run-session -- nelvo-local --headless");
}

bool hasSecretService(const QDBusConnection& bus) {
    QDBusConnectionInterface* names = bus.interface();
    if (names->isServiceRegistered(secretsName))
        return true;
    const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(secretsName);
}

QString missingSecretService() {
    return QStringLiteral(
        "no Secret Service on the session bus, so the device credential cannot be kept; without "
        "a desktop, start one with: gnome-keyring-daemon --unlock --components=secrets (it reads "
        "the keyring password on standard input)");
}

} // namespace nelvo::session_bus
