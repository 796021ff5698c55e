#include "GlibContextPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <glib.h>

namespace nelvo::GlibContextPump {

namespace {

// Polls the context while anyone needs it. Polling (rather than watching GLib's descriptors) keeps
// this small; it only runs for the moments a keychain call is in flight.
class Pump : public QObject {
public:
    explicit Pump(QObject* parent) : QObject(parent) {
        timer_.setInterval(std::chrono::milliseconds(10));
        connect(&timer_, &QTimer::timeout, this, [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        });
    }

    void add(QObject* owner) {
        if (owners_++ == 0)
            timer_.start();
        connect(owner, &QObject::destroyed, this, [this] {
            if (--owners_ == 0)
                timer_.stop();
        });
    }

private:
    QTimer timer_;
    int owners_ = 0;
};

bool qtRunsGlib() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

void runWhileAlive(QObject* owner) {
    if (qtRunsGlib())
        return;
    // Owned by the application, so it goes with it.
    static QPointer<Pump> pump;
    if (!pump)
        pump = new Pump(QCoreApplication::instance());
    pump->add(owner);
}

} // namespace nelvo::GlibContextPump
