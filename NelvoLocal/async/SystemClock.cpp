#include "SystemClock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <sys/timerfd.h>
#include <unistd.h>

namespace nelvo {

SystemClock& SystemClock::instance() {
    // Never destroyed: sleeps may still be pending while the application object goes away.
    static auto* clock = new SystemClock;
    return *clock;
}

SystemClock::SystemClock() {
    timerFd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0)
        qFatal("nelvo: cannot create the clock's timer: %s", strerror(errno));
    timers().changed = [this] { wakeChanged(); };
}

// On the first sleep rather than at construction: the clock may be made before the application.
void SystemClock::watchLoop() {
    if (notifier_)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, application);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { timerFired(); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance(application->thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier_,
                         [this] { beforeBlocking(); });
}

void SystemClock::wakeChanged() {
    watchLoop();
    const std::optional<Instant> wake = timers().nextWake();
    // Arming later can wait for the loop to block: what runs before then often moves it again
    // (a command's time limit ends with its answer, a woken task sleeps anew). A loop that never
    // blocks again (a native modal dialog) wakes once for nothing and re-arms then.
    if (wake && (!armed_ || *wake < *armed_))
        arm(wake);
    else
        laterWakePending_ = wake != armed_;
}

void SystemClock::beforeBlocking() {
    if (!laterWakePending_)
        return;
    laterWakePending_ = false;
    if (const std::optional<Instant> wake = timers().nextWake(); wake != armed_)
        arm(wake);
}

void SystemClock::arm(std::optional<Instant> wake) {
    armed_ = wake;
    laterWakePending_ = false;
    itimerspec setting{};
    if (wake) {
        const auto sinceBoot = wake->time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceBoot);
        setting.it_value.tv_sec = seconds.count();
        setting.it_value.tv_nsec = (sinceBoot - seconds).count();
        // An all-zero value would disarm the timer instead of firing it.
        if (setting.it_value.tv_sec == 0 && setting.it_value.tv_nsec == 0)
            setting.it_value.tv_nsec = 1;
    }
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &setting, nullptr);
}

void SystemClock::timerFired() {
    std::uint64_t expirations = 0;
    while (read(timerFd_, &expirations, sizeof expirations) > 0) {
    }
    // The timer is spent: what the queue needs next is armed now, by the firing or here.
    armed_.reset();
    if (timers().fireDue(now()) == 0)
        wakeChanged();
}

} // namespace nelvo
