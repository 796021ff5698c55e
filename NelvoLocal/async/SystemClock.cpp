#include "SystemClock.h"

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
    timers().changed = [this] { rearm(); };
}

void SystemClock::rearm() {
    if (!notifier_) {
        notifier_ =
            new QSocketNotifier(timerFd_, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                         [this] { timerFired(); });
    }
    const std::optional<Instant> next = timers().nextDeadline();
    // A timer already armed for an earlier instant stays armed: it wakes the loop once for nothing
    // and is armed anew then. Most sleeps end before their deadline (a command's progress ping and
    // time limits), and would otherwise cost two system calls each.
    if (armed_ && (!next || *next >= *armed_))
        return;
    armed_ = next;
    itimerspec setting{};
    if (const auto deadline = next) {
        const auto sinceBoot = deadline->time_since_epoch();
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
    armed_.reset();
    if (timers().fireDue(now()) == 0)
        rearm();
}

} // namespace nelvo
