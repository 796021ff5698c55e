#pragma once

class QObject;

namespace nelvo::GlibContextPump {

// Keeps GLib's default main context running on the calling (main) thread until `owner` is
// destroyed. Libraries that answer through GLib callbacks (libsecret, under qtkeychain) need that
// context iterated: Qt's GLib event dispatcher does it already, Qt's Unix one (QT_NO_GLIB=1) never
// does, and their callbacks would then simply not arrive.
void runWhileAlive(QObject* owner);

} // namespace nelvo::GlibContextPump
