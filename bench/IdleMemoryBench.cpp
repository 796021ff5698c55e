// Resident memory and wake-ups of the companion's tray front end idling with its window never
// opened, next to a minimal Qt Widgets tray program, both under the same tray host and display.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr double memoryTarget = 1.1;
constexpr int idleSeconds = 10;

// Sums a "Key:   value" line over every thread of the process (wake-ups) or reads it once (memory).
long long statusValue(qint64 pid, const char* key, bool allThreads) {
    QStringList files;
    if (allThreads) {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files.append(tasks + QLatin1Char('/') + task + QStringLiteral("/status"));
    } else {
        files.append(QStringLiteral("/proc/%1/status").arg(pid));
    }
    long long total = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(key))
                total += line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return total;
}

struct Idle {
    double residentMiB;
    double wakeupsPerMinute;
};

Idle measure(const QString& program) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "idle_memory: cannot start %s\n", qPrintable(program));
        std::exit(1);
    }
    // Start-up first, then a quiet stretch whose wake-ups are counted.
    QThread::sleep(3);
    const long long before = statusValue(process.processId(), "voluntary_ctxt_switches:", true) +
                             statusValue(process.processId(), "nonvoluntary_ctxt_switches:", true);
    QThread::sleep(idleSeconds);
    const long long after = statusValue(process.processId(), "voluntary_ctxt_switches:", true) +
                            statusValue(process.processId(), "nonvoluntary_ctxt_switches:", true);
    const Idle idle{double(statusValue(process.processId(), "VmRSS:", false)) / 1024.0,
                    double(after - before) * 60.0 / idleSeconds};
    process.kill();
    process.waitForFinished();
    return idle;
}

} // namespace

int main(int argc, char** argv) {
    // A display and a tray host of its own: the programs must not land on the user's desktop.
    if (!qEnvironmentVariableIsSet("NELVO_BENCH_INSIDE")) {
        qputenv("NELVO_BENCH_INSIDE", "1");
        execl(NELVO_WITH_TRAY_HOST, NELVO_WITH_TRAY_HOST, "--", argv[0], nullptr);
        std::perror("idle_memory: cannot start the display and tray host");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const Idle reference = measure(QStringLiteral(NELVO_IDLE_REFERENCE));
    const Idle ours = measure(QStringLiteral(NELVO_IDLE_COMPANION));
    std::printf("tray resident memory: ours %.1f MiB, reference %.1f MiB\n", ours.residentMiB,
                reference.residentMiB);
    std::printf("tray wake-ups per minute while idle: ours %.0f, reference %.0f\n",
                ours.wakeupsPerMinute, reference.wakeupsPerMinute);
    std::printf("idle_tray_memory: ratio %.2f (target %.1f)\n",
                ours.residentMiB / reference.residentMiB, memoryTarget);
    // One added to both sides: an idle program may wake not at all.
    std::printf("idle_tray_wakeups: ratio %.2f (target 1.0)\n",
                (ours.wakeupsPerMinute + 1) / (reference.wakeupsPerMinute + 1));
    return 0;
}
